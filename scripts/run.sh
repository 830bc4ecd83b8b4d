#!/usr/bin/env bash
# Builds corvixgui.exe and starts it under Wine with a demo installation (the fake daemon and two
# configurations). Without a screen it runs under Xvfb and saves a screenshot to build/screenshot.png.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

ensure_packages
build_mingw
prepare_prefix
headless=""
if [ -z "${DISPLAY:-}" ]; then headless=1; fi
trap stop_display EXIT
ensure_display
install=$(install_demo)
say "starting corvixgui.exe from $install"
if [ -z "$headless" ]; then
  wine "$install/corvixgui.exe" "$@"
  exit $?
fi
wine "$install/corvixgui.exe" "$@" &
sleep "${CORVIX_SHOT_DELAY:-8}"
import -window root "$BUILD/screenshot.png"
say "screenshot saved to $BUILD/screenshot.png"
