#!/usr/bin/env bash
# Builds corvixgui.exe and starts it under Wine with a demo installation (the fake daemon and two
# configurations). Without a screen it runs under Xvfb and saves a screenshot to build/screenshot.png.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

ensure_packages
build_mingw
headless=""
if [ -z "${DISPLAY:-}" ]; then headless=1; fi
trap stop_display EXIT
# The display comes first: Wine's desktop process starts with the first Wine command of the session.
ensure_display
prepare_prefix
install=$(install_demo)
say "starting corvixgui.exe from $install"
if [ -z "$headless" ]; then
  wine "$install/corvixgui.exe" "$@"
  exit $?
fi
wine "$install/corvixgui.exe" "$@" &
# Wait for the virtual desktop to be drawn, then give the demo connection time to come up.
for _ in $(seq 60); do
  import -window root "$BUILD/screenshot.png"
  [ "$(convert "$BUILD/screenshot.png" -format '%[fx:mean>0.05]' info:)" = 1 ] && break
  sleep 0.5
done
sleep "${CORVIX_SHOT_DELAY:-5}"
import -window root "$BUILD/screenshot.png"
say "screenshot saved to $BUILD/screenshot.png"
