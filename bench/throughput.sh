#!/usr/bin/env bash
# Throughput benchmark: the fake daemon floods 200,000 lines of 80 characters; lines per second end to end
# into the log file with corvixgui.exe's status window visible, next to the bare pipe-and-log path
# (pipe_log.exe, the program's own pipe, line reader and log code without any window), in alternation.
# Then the program's memory with 10 connections up.
# Usage: bench/throughput.sh [ROUNDS]   (default 3 rounds of each)
set -euo pipefail
BENCH_NAME=throughput
source "$(dirname "$0")/bench_lib.sh"

ROUNDS="${1:-3}"
LINES=200000
LENGTH=80
LINE_BYTES=$((LENGTH + 2))
MEMORY_CONNECTIONS=10

bench_setup
mkdir -p "$INSTALL/config-memory"
printf '#fake flood %s %s\r\n#fake wait\r\n' "$LINES" "$LENGTH" >"$INSTALL/config/flood.ovpn"
for i in $(seq -w 1 "$MEMORY_CONNECTIONS"); do
  # No directive: the fake daemon plays its connecting sequence and waits.
  printf 'client\r\nremote vpn%s.example 1194\r\n' "$i" >"$INSTALL/config-memory/site$i.ovpn"
done

w_install=$(win_path "$INSTALL")
w_daemon=$(win_path "$INSTALL/bin/openvpn.exe")
w_flood_log=$(win_path "$INSTALL/log/flood.log")
bench_settings enable_auto_connect=0 silent_connection=0 log_append=0

PRODUCT_PID=""
start_product() {
  wine "$INSTALL/corvixgui.exe" >/dev/null 2>&1 &
  PRODUCT_PID=$!
}

say "throughput: $ROUNDS rounds, $LINES lines of $LENGTH characters, $(nproc) cores"
pipe_rates=()
product_rates=()
for round in $(seq 1 "$ROUNDS"); do
  rm -f "$INSTALL/log/pipe_log.log"
  out=$(wine "$INSTALL/pipe_log.exe" "$w_daemon" "$w_install\\config" flood.ovpn "$w_install\\log\\pipe_log.log" "$LINES")
  echo "round $round $out"
  pipe_rates+=("$(sed -n 's/.*= \([0-9]*\) lines\/s.*/\1/p' <<<"$out")")

  rm -f "$INSTALL/log/flood.log"
  start_product
  out=$(wine "$INSTALL/gui_probe.exe" flood 0 "$w_flood_log" "$LINES" "$LINE_BYTES" 300)
  echo "round $round corvixgui $out"
  product_rates+=("$(sed -n 's/^end to end: .* = \([0-9]*\) lines\/s.*/\1/p' <<<"$out")")
  lines_in_log=$(grep -c '' "$INSTALL/log/flood.log" || true)
  last_line=$(tail -n 1 "$INSTALL/log/flood.log" | cut -c1-20)
  echo "         log: $lines_in_log lines, last starts '$last_line'"
  wine "$INSTALL/gui_probe.exe" quit 1
  wait "$PRODUCT_PID" || true
done

pipe_median=$(printf '%s\n' "${pipe_rates[@]}" | median)
product_median=$(printf '%s\n' "${product_rates[@]}" | median)
echo
printf 'pipe and log (no window): median %s lines/s\n' "$pipe_median"
printf 'corvixgui end to end:     median %s lines/s\n' "$product_median"
printf 'ratio end to end / pipe and log: %s (target >= 0.5)\n' \
  "$(awk -v a="$product_median" -v b="$pipe_median" 'BEGIN {printf "%.2f", a / b}')"

say "memory with $MEMORY_CONNECTIONS connections"
bench_settings enable_auto_connect=0 silent_connection=0 log_append=0 "config_dir=$w_install\\config-memory"
rm -f "$INSTALL"/log/site*.log
start_product
sleep 3
echo -n "idle, 0 connections:   "
wine "$INSTALL/gui_probe.exe" memory
wine "$INSTALL/gui_probe.exe" connect 0 "$MEMORY_CONNECTIONS"
done_count=0
for _ in $(seq 600); do
  done_count=$( (grep -l 'Initialization Sequence Completed' "$INSTALL"/log/site*.log 2>/dev/null || true) | wc -l)
  [ "$done_count" -ge "$MEMORY_CONNECTIONS" ] && break
  sleep 0.1
done
echo "connections completed: $done_count of $MEMORY_CONNECTIONS"
sleep 2  # the monitors act on the line after writing it to the log
echo -n "$MEMORY_CONNECTIONS connections up:  "
wine "$INSTALL/gui_probe.exe" memory
for pid in $(pgrep -f 'corvixgui\.exe' || true); do
  if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
    echo "Linux view of process $pid: $(grep -E '^(VmRSS|RssAnon)' "/proc/$pid/status" | tr -s ' \n' ' ')"
  fi
done
wine "$INSTALL/gui_probe.exe" quit "$MEMORY_CONNECTIONS"
wait "$PRODUCT_PID" || true
