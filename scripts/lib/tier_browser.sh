# The real-daemon tier's web browser (tests/real-daemon/browser) in a Wine prefix.
# shellcheck shell=bash

TIER_BROWSER_EXE="$BUILD/mingw/tests/real-daemon/browser/tierbrowser.exe"

# Makes the browser open the prefix's http and https pages instead of winebrowser; it records them into
# folder $1 and signs in through the request watcher there.
register_browser() {
  local browser control scheme
  browser=$(winepath -w "$TIER_BROWSER_EXE")
  control=$(winepath -w "$1")
  for scheme in http https; do
    wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"$browser\" \"$control\" \"%1\"" /f >/dev/null
  done
}
