#!/usr/bin/env bash
# The cost of the daemon's management channel in the program's own CPU (user + system of the wine process
# of corvixgui.exe, from /proc), per connection:
#   idle   - one connection up for SECONDS, without a channel and then with one (the stand-in sends its
#            byte counts as often as the program asks, as the real daemon does for "bytecount N"); the
#            difference is the channel's cost at rest
#   flood  - the same connection printing LINES lines in large blocks, without and with a channel: the
#            program's CPU for the whole flood, and the time until the log holds it
#   service - the same flood from a daemon started through the daemon's interactive service (its stand-in),
#            whose lines all come as the channel's log lines (">LOG:"), beside the direct run's
# Each pair runs ROUNDS times, alternating; the medians are printed.
#
# Usage: bench/channel_cost.sh [SECONDS [LINES [ROUNDS]]]   (defaults 30, 200000, 3). Uses a prefix of its
# own under build/bench-channel-cost. Not a test: figures are printed for the note.
set -euo pipefail
BENCH_NAME=channel-cost
source "$(dirname "$0")/bench_lib.sh"

SPAN="${1:-30}"
LINES="${2:-200000}"
ROUNDS="${3:-3}"
LINE_BYTES=80

bench_setup
wineserver -p
TICK_MS=$((1000 / $(getconf CLK_TCK)))
# The stand-in plays today's daemon: with "#fake management" it asks for the channel's password and listens.
VERSION='#fake print 2026-12-16 10:00:00 OpenVPN 2.6.22 x86_64-w64-mingw32 [SSL (mbed TLS)] [AEAD]'
write_config() {  # NAME CHANNEL(0/1) FLOOD(0/LINES)
  {
    echo client
    [ "$2" = 1 ] && echo "#fake management"
    echo "$VERSION"
    echo "#fake print 2026-12-16 10:00:02 Initialization Sequence Completed"
    [ "$3" != 0 ] && echo "#fake flood $3 $LINE_BYTES block"
    echo "#fake wait"
  } >"$INSTALL/config/$1.ovpn"
}
write_config a 0 0
write_config b 1 0
write_config c 0 "$LINES"
write_config d 1 "$LINES"
write_config e 1 "$LINES"
bench_settings "show_balloon=0" "silent_connection=1" "enable_auto_connect=0"
probe() { wine "$INSTALL/gui_probe.exe" "$@" 2>/dev/null; }

wine "$INSTALL/corvixgui.exe" >/dev/null 2>&1 &
sleep 3
PRODUCT=$(prefix_pids 'corvixgui\.exe' | head -n 1)
[ -n "$PRODUCT" ] || { echo "corvixgui.exe is not running" >&2; exit 1; }

# Connects INDEX, lets it settle, measures the program's CPU over the span, disconnects. Prints ms.
idle_ms() {
  probe connect "$1" 1 >/dev/null
  sleep 5
  local before after
  before=$(ticks_of "$PRODUCT")
  sleep "$SPAN"
  after=$(ticks_of "$PRODUCT")
  probe command $((400 + $1)) >/dev/null
  sleep 3
  echo $(((after - before) * TICK_MS))
}

# Floods through INDEX (its log is NAME.log, lines of LINE_BYTES + 2 bytes or as given); prints "cpu_ms seconds".
flood_ms() {
  local before after seconds
  before=$(ticks_of "$PRODUCT")
  seconds=$(probe flood "$1" "$(win_path "$INSTALL/log/$2.log")" "$LINES" "${3:-$((LINE_BYTES + 2))}" 120 |
    awk '/^end to end:/ {print $7}')
  after=$(ticks_of "$PRODUCT")
  probe command $((400 + $1)) >/dev/null
  sleep 3
  echo "$(((after - before) * TICK_MS)) ${seconds:-?}"
}

declare -a idle_without idle_with flood_without flood_with time_without time_with
for round in $(seq "$ROUNDS"); do
  idle_without+=("$(idle_ms 0)")
  idle_with+=("$(idle_ms 1)")
  read -r cpu seconds < <(flood_ms 2 c)
  flood_without+=("$cpu"); time_without+=("$seconds")
  read -r cpu seconds < <(flood_ms 3 d)
  flood_with+=("$cpu"); time_with+=("$seconds")
  echo "round $round: idle ${idle_without[-1]} / ${idle_with[-1]} ms; flood ${flood_without[-1]} / ${flood_with[-1]} ms" \
    "(${time_without[-1]} / ${time_with[-1]} s)"
done
# Through the stand-in service: a log line the program writes from the channel carries the daemon's time
# stamp ("2026-12-18 10:00:00 ", 20 characters) before the text.
declare -a flood_service time_service
cp "$BUILD/mingw/tests/fake-interactive-service/interactiveservice.exe" "$INSTALL/bin/"
echo start >"$INSTALL/bin/interactiveservice.txt"
(cd "$INSTALL/bin" && wine interactiveservice.exe >/dev/null 2>&1) &
for _ in $(seq 100); do grep -q 'ready: listening' "$INSTALL/bin/interactiveservice.record" 2>/dev/null && break; sleep 0.1; done
for round in $(seq "$ROUNDS"); do
  read -r cpu seconds < <(flood_ms 4 e $((LINE_BYTES + 2 + 20)))
  flood_service+=("$cpu"); time_service+=("$seconds")
  echo "round $round: flood through the service ${flood_service[-1]} ms (${time_service[-1]} s)"
done
m() { printf '%s\n' "$@" | median; }
awk -v s="$SPAN" -v a="$(m "${idle_without[@]}")" -v b="$(m "${idle_with[@]}")" \
  'BEGIN {printf "idle, %d s:   without channel %d ms (%.3f%% of a core), with %d ms (%.3f%%): the channel costs %.3f%%\n",
          s, a, a / (s * 10), b, b / (s * 10), (b - a) / (s * 10)}'
echo "flood, $LINES lines: without channel $(m "${flood_without[@]}") ms CPU in $(m "${time_without[@]}") s," \
  "with $(m "${flood_with[@]}") ms CPU in $(m "${time_with[@]}") s;" \
  "through the service (log lines over the channel) $(m "${flood_service[@]}") ms CPU in $(m "${time_service[@]}") s"
probe quit 5 >/dev/null || true
