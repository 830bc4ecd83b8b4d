# The real-daemon tier's web browser (tests/real-daemon/browser) in a Wine prefix.
# shellcheck shell=bash

TIER_BROWSER_EXE="$BUILD/mingw/tests/real-daemon/browser/tierbrowser.exe"

# Makes the browser open the prefix's http and https pages instead of winebrowser; it records them into
# folder $1 and signs in through the request watcher there.
# Wine cuts the command it makes for a page at 1024 characters: the browser lies at C:\b.exe with its control
# folder in C:\b.exe.control, so that a page as long as a server can push reaches it whole.
register_browser() {
  local scheme
  cp "$TIER_BROWSER_EXE" "$WINEPREFIX/drive_c/b.exe"
  winepath -w "$1" >"$WINEPREFIX/drive_c/b.exe.control"
  for scheme in http https; do
    wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d '"C:\b.exe" "%1"' /f >/dev/null
  done
}
