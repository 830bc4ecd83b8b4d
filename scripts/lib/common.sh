# Shared by the README's commands: packages, the private Wine prefix, Xvfb and the demo installation.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD="$ROOT/build"
export WINEDEBUG=-all
# winemenubuilder mirrors every shell link into the host's menus and lingers afterwards, its current
# folder (the setup's output folder) kept open, so a scenario could not remove that folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

say() { printf '==> %s\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whatever of the tool chain is missing (Debian packages).
ensure_packages() {
  local needed=()
  command -v cmake >/dev/null || needed+=(cmake)
  command -v ninja >/dev/null || needed+=(ninja-build)
  command -v g++ >/dev/null || needed+=(g++)
  [ -f /usr/src/googletest/CMakeLists.txt ] || needed+=(googletest)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || needed+=(g++-mingw-w64-x86-64-posix)
  command -v x86_64-w64-mingw32-windres >/dev/null || needed+=(binutils-mingw-w64-x86-64)
  command -v wine >/dev/null || needed+=(wine)
  command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || needed+=(wine64)
  command -v Xvfb >/dev/null || needed+=(xvfb)
  command -v xauth >/dev/null || needed+=(xauth)
  command -v import >/dev/null || needed+=(imagemagick)
  command -v python3 >/dev/null || needed+=(python3)
  command -v makensis >/dev/null || needed+=(nsis)
  # zlib inflates configuration packages: the host's for the core's tests, mingw's for the program.
  [ -f /usr/include/zlib.h ] || needed+=(zlib1g-dev)
  [ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || needed+=(libz-mingw-w64-dev)
  if [ ${#needed[@]} -gt 0 ]; then
    say "installing ${needed[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
  fi
}

# The VERSION of the project() line in the top CMakeLists.txt.
project_version() {
  sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt" | head -n 1
}

build_native() {
  cmake --preset native >/dev/null && cmake --build --preset native
}

build_native_sanitize() {
  cmake --preset native-sanitize >/dev/null && cmake --build --preset native-sanitize
}

build_mingw() {
  cmake --preset mingw >/dev/null && cmake --build --preset mingw
}

# A private prefix under build/, every program of it in one virtual desktop with a taskbar. With a DPI
# (120, 144, 192...) the prefix's display has that scale, as Windows at 125%, 150%, 200%; a prefix keeps the
# DPI it was made with, so each scale has a prefix of its own.
prepare_prefix() {
  local dpi=${1:-96}
  export WINEPREFIX="${WINEPREFIX:-$BUILD/wineprefix}"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
  fi
  desktop_configured "$dpi" && return
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1
  if [ "$dpi" != 96 ]; then
    # Wine reads the display's DPI from the user's desktop settings, older versions from the machine's.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
      /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  fi
  # Wine's desktop process reads these keys only when it starts, and the commands above may already have
  # started one without them: let this Wine session end (saving the registry), so that the next program
  # starts the virtual desktop.
  if ! timeout 60 wineserver -w; then wineserver -k >/dev/null 2>&1 || true; fi
}

# Whether the prefix's saved registry already asks for the virtual desktop (and the DPI, when not 96).
desktop_configured() {
  local dpi=${1:-96}
  grep -qF '"Desktop"="Default"' "$WINEPREFIX/user.reg" 2>/dev/null &&
    grep -qF '"Default"="1280x800"' "$WINEPREFIX/user.reg" 2>/dev/null || return 1
  [ "$dpi" = 96 ] && return 0
  grep -qiF "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" "$WINEPREFIX/user.reg" 2>/dev/null
}

XVFB_PID=""
# Starts a private X server when there is no screen.
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CORVIX_FORCE_XVFB:-}" ]; then return; fi
  local number=$((90 + RANDOM % 100))
  # Another tier's server may hold a number already.
  while [ -e "/tmp/.X$number-lock" ]; do number=$((90 + RANDOM % 100)); done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$number"
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$number" ] && return
    sleep 0.1
  done
}

stop_display() {
  if [ -n "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}

# A demo installation: the fake daemon as bin\openvpn.exe, two configurations, a log folder, and the
# settings key pointing at it.
install_demo() {
  local install="$BUILD/demo-install"
  mkdir -p "$install/bin" "$install/config" "$install/log"
  cp "$BUILD/mingw/tests/fake-daemon/openvpn.exe" "$install/bin/"
  cp "$BUILD/mingw/src/corvixgui.exe" "$install/"
  cp "$BUILD/mingw/tests/fake-daemon/route.exe" "$install/"  # records route commands, never runs them
  cp "$ROOT"/scripts/demo/*.ovpn "$ROOT"/scripts/demo/*.crt "$install/config/"
  local windows_path
  windows_path=$(winepath -w "$install")
  # A fresh key: the tests of the same prefix leave their own settings behind.
  wine reg delete 'HKLM\Software\CorVIX-GUI' /f >/dev/null 2>&1 || true
  wine reg add 'HKLM\Software\CorVIX-GUI' /ve /d "$windows_path" /f >/dev/null 2>&1
  echo "$install"
}
