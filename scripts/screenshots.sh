#!/usr/bin/env bash
# Makes the README's screenshots from the running program under Wine (Xvfb, virtual desktop 1280x800):
# the tray menu, the status window while connecting, the connected balloon, the tooltip, the proxy
# dialog, the expiration reminder, the status window of a connection that is up with its traffic graph
# (two minutes of it) and the tray of a stalled connection. Writes exactly the pictures the README shows to docs/ (they are
# committed) and fails when one of them could not be made.
#
#   scripts/screenshots.sh [--scale 100|125|150|200]
#
# With a display scale other than 100 the same pictures are made on a display of that scale (a Wine prefix
# of its own at 120, 144 or 192 DPI, the desktop still 1280x800 pixels) into docs/scale-<scale>/.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

scale=100
while [ $# -gt 0 ]; do
  case $1 in
    --scale) scale=${2:-}; shift 2 ;;
    *) echo "usage: $0 [--scale 100|125|150|200]" >&2; exit 2 ;;
  esac
done
case $scale in
  100 | 125 | 150 | 200) ;;
  *) echo "$0: --scale is one of 100, 125, 150, 200" >&2; exit 2 ;;
esac
dpi=$((96 * scale / 100))
if [ "$scale" = 100 ]; then out=docs; else out="docs/scale-$scale"; fi

ensure_packages
build_mingw
CORVIX_FORCE_XVFB=1
trap stop_display EXIT
ensure_display
if [ "$scale" = 100 ]; then export WINEPREFIX="$BUILD/shots-prefix"; else export WINEPREFIX="$BUILD/shots-prefix-$scale"; fi
prepare_prefix "$dpi"

install="$BUILD/shots-install"
rm -rf "$install"
mkdir -p "$install/bin" "$install/config" "$install/log" "$out"
# The README's pictures, and only those, are written anew.
mapfile -t wanted < <(grep -o 'docs/[A-Za-z0-9_-]*\.png' README.md | sed "s|^docs/|$out/|" | sort -u)
rm -f "$out"/*.png
cp "$BUILD/mingw/tests/fake-daemon/openvpn.exe" "$install/bin/"
cp "$BUILD/mingw/src/corvixgui.exe" "$install/"
cp "$BUILD/mingw/tests/fake-daemon/route.exe" "$install/"  # records route commands, never runs them
cp scripts/screenshots/*.ovpn "$install/config/"
# A client certificate that ends in a day and a half, so the reminder has a date to show.
{
  echo "Certificate:"
  echo "    Data:"
  echo "        Validity"
  echo "            Not Before: $(LC_ALL=C date -d '-300 days' '+%b %e %H:%M:%S %Y') GMT"
  echo "            Not After : $(LC_ALL=C date -d '+36 hours' '+%b %e %H:%M:%S %Y') GMT"
} >"$install/config/office.crt"
cp "$install/config/office.crt" "$install/config/home.crt"
wine reg delete 'HKLM\Software\CorVIX-GUI' /f >/dev/null 2>&1 || true
wine reg add 'HKLM\Software\CorVIX-GUI' /ve /d "$(winepath -w "$install")" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\CorVIX-GUI' /v allow_proxy /d 1 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\CorVIX-GUI' /v allow_edit /d 1 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\CorVIX-GUI' /v enable_auto_connect /d 0 /f >/dev/null 2>&1
wine reg add 'HKLM\Software\CorVIX-GUI' /v stall_seconds /d 10 /f >/dev/null 2>&1

poke() { wine "$BUILD/mingw/tests/tools/poke.exe" "$@"; }
shot() { import -window root "$BUILD/shot.png"; }
# crop NAME X Y WIDTH HEIGHT: the part of the last shot, saved as $out/NAME.png.
crop() { convert "$BUILD/shot.png" -crop "${4}x${5}+${2}+${3}" +repage "$out/$1.png"; say "$out/$1.png"; }
# px N: N pixels at 100% as pixels at the display's scale.
px() { echo $(($1 * scale / 100)); }
# corner NAME WIDTH HEIGHT: the bottom-right corner of the screen (the tray and what opens above it), its
# size given at 100% and grown with the scale, never past the screen.
corner() {
  local w h
  w=$(px "$2") h=$(px "$3")
  [ "$w" -le 1280 ] || w=1280
  [ "$h" -le 800 ] || h=800
  crop "$1" $((1280 - w)) $((800 - h)) "$w" "$h"
}
# window NAME TITLE [MARGIN]: the window whose title holds TITLE, with a margin around it.
window() {
  local m x y w h
  m=$(px "${3:-12}")
  if ! read -r x y w h < <(poke rect "$2" | tr -d '\r'); then
    say "no window \"$2\" for $out/$1.png"
    return 0  # reported below with every other missing picture
  fi
  crop "$1" $((x > m ? x - m : 0)) $((y > m ? y - m : 0)) $((w + 2 * m)) $((h + 2 * m))
}

wine "$install/corvixgui.exe" &
for _ in $(seq 60); do
  shot
  [ "$(convert "$BUILD/shot.png" -format '%[fx:mean>0.05]' info:)" = 1 ] && break
  sleep 0.5
done
sleep 3
# The tray icon sits at the right end of the virtual desktop's taskbar.
tray_x=1268 tray_y=789

poke click $tray_x $tray_y right
sleep 1.5
poke key 40 2   # down twice: the first configuration's entry is highlighted
sleep 0.8
shot
corner tray-menu 400 270
poke key 27 3
sleep 0.5

poke command 301   # office, the second configuration in name order
sleep 1.5
shot
window status-connecting "CorVix Connection (office)"

# Connected: the status window hides and the balloon appears above the tray.
sleep 6
shot
corner connected-balloon 400 180
# The balloon goes after its time-out; then the tooltip of the icon is seen alone.
sleep 12
poke move $tray_x $tray_y
sleep 2.5
shot
corner tooltip 400 200
poke move 640 400

poke command 221
sleep 2
shot
window proxy-dialog "Proxy Settings"
poke key 27
sleep 1
poke close "Proxy Settings" || true  # Escape may have gone to another window

poke command 225
sleep 2
shot
window reminder "CorVix" 8
poke close "CorVix" || true
sleep 1

# home carries changing traffic for two minutes (scripts/screenshots/home.ovpn); "Show Status" brings its
# window back with the graph.
poke command 300
sleep 125
poke command 500
sleep 2
shot
window status-connected "CorVix Connection (home)"
poke close "CorVix Connection (home)" || true

# office goes, and home stops receiving: after stall_seconds its icon bears the warning mark. Once the
# balloon has gone, the tooltip says for how long nothing came in.
poke command 401
touch "$install/config/stall.flag"
sleep 30
poke move $tray_x $tray_y
sleep 2.5
shot
corner tray-stalled 400 200
poke move 640 400
written=$(cd "$out" && ls -1 *.png 2>/dev/null | sed "s|^|$out/|" | sort || true)
if [ "$written" != "$(printf '%s\n' "${wanted[@]}")" ]; then
  say "$out/ holds:" $written
  say "the README shows:" "${wanted[@]}"
  exit 1
fi
say "screenshots written to $out/: ${wanted[*]}"
