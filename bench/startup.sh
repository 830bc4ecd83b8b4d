#!/usr/bin/env bash
# Start-up benchmark: time from launch until the hidden main window exists, corvixgui.exe with 50
# configurations against a bare program that only asks the daemon for its version and creates a window.
# Usage: bench/startup.sh [ROUNDS]   (default 15 rounds of each, taken in alternation)
set -euo pipefail
BENCH_NAME=startup
source "$(dirname "$0")/bench_lib.sh"

ROUNDS="${1:-15}"
CONFIGS=50
BARE_CLASS="Corvix-Bench-Bare"

bench_setup
for i in $(seq -w 1 "$CONFIGS"); do
  printf 'client\r\nremote vpn%s.example 1194\r\n' "$i" >"$INSTALL/config/site$i.ovpn"
  bench_certificate "$INSTALL/config/site$i.ovpn"
done
bench_settings enable_auto_connect=0

product=$(win_path "$INSTALL/corvixgui.exe")
bare=$(win_path "$INSTALL/bare_startup.exe")
daemon=$(win_path "$INSTALL/bin/openvpn.exe")
say "start-up: $ROUNDS rounds, $CONFIGS configurations, $(nproc) cores"
wine "$INSTALL/launch_timer.exe" "$ROUNDS" \
  corvix Quenta-GUI "\"$product\"" \
  bare "$BARE_CLASS" "\"$bare\" \"$daemon\" $BARE_CLASS"
say "target: corvix/bare ratio <= 1.25"
