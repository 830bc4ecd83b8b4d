#!/usr/bin/env bash
# Makes the README's screenshots from the running program under Wine (Xvfb, virtual desktop 1280x800):
# the tray menu, the status window while connecting, the connected balloon, the tooltip, the proxy
# dialog and the expiration reminder. Writes exactly the pictures the README shows to docs/ (they are
# committed) and fails when one of them could not be made.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

ensure_packages
build_mingw
CORVIX_FORCE_XVFB=1
trap stop_display EXIT
ensure_display
export WINEPREFIX="$BUILD/shots-prefix"
prepare_prefix

install="$BUILD/shots-install"
rm -rf "$install"
mkdir -p "$install/bin" "$install/config" "$install/log" docs
# The README's pictures, and only those, are written anew.
mapfile -t wanted < <(grep -o 'docs/[A-Za-z0-9_-]*\.png' README.md | sort -u)
rm -f docs/*.png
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

poke() { wine "$BUILD/mingw/tests/tools/poke.exe" "$@"; }
shot() { import -window root "$BUILD/shot.png"; }
# crop NAME X Y WIDTH HEIGHT: the part of the last shot, saved as docs/NAME.png.
crop() { convert "$BUILD/shot.png" -crop "${4}x${5}+${2}+${3}" +repage "docs/$1.png"; say "docs/$1.png"; }
# window NAME TITLE [MARGIN]: the window whose title holds TITLE, with a margin around it.
window() {
  local m=${3:-12} x y w h
  if ! read -r x y w h < <(poke rect "$2" | tr -d '\r'); then
    say "no window \"$2\" for docs/$1.png"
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
crop tray-menu 880 530 400 270
poke key 27 3
sleep 0.5

poke command 301   # office, the second configuration in name order
sleep 1.5
shot
window status-connecting "CorVix Connection (office)"

# Connected: the status window hides and the balloon appears above the tray.
sleep 6
shot
crop connected-balloon 880 620 400 180
# The balloon goes after its time-out; then the tooltip of the icon is seen alone.
sleep 12
poke move $tray_x $tray_y
sleep 2.5
shot
crop tooltip 880 600 400 200
poke move 640 400

poke command 221
sleep 2
shot
window proxy-dialog "Proxy Settings"
poke key 27
sleep 1

poke command 225
sleep 2
shot
window reminder "CorVix" 8
written=$(cd docs && ls -1 *.png 2>/dev/null | sed 's|^|docs/|' | sort || true)
if [ "$written" != "$(printf '%s\n' "${wanted[@]}")" ]; then
  say "docs/ holds:" $written
  say "the README shows:" "${wanted[@]}"
  exit 1
fi
say "screenshots written to docs/: ${wanted[*]}"
