#!/usr/bin/env bash
# Throughput benchmark. The fake daemon floods numbered lines of 80 characters, first in 64 KiB writes
# (block), then one write per line as the real daemon does (line). For each kind, lines per second end to
# end into the log file with corvixgui.exe's status window visible, side by side with two anchors that use
# none of the program's reading code (anchor_log.exe): a plain pipe-and-log reader that reads 4 KB at a time
# ("pipe and log"), and the same feeding a visible rich edit every 100 ms as the status window does ("with a
# window"). One round runs all three for each kind, in an order that turns every round; the ratios are taken
# within each round (paired) and their median reported. Then how far the status window trails the log file,
# the program's working set with 10 connections up against the idle program's, and what one thread costs.
# BENCH_PIPE_LOG=1 adds pipe_log.exe (the program's own reader and log code without any window) to every
# round.
#
# Window lag: gui_probe.exe follows the log file's size (every millisecond; the flood's lines all have one
# length, and the log's line count and last line are checked after each round) and, every 5 ms, the
# number of the status window's last line (the number at the start of its first line plus its line count:
# WM_GETTEXT and EM_GETLINECOUNT, which cross processes safely). A line counts as shown once it or a later
# one is in the window (a batch longer than the window keeps only its newest lines); its lag is the time
# between the probe first seeing it in the file and first seeing it covered in the window, so both ends
# carry the same polling error (a few ms, small against the window's 100 ms batches).
#
# Usage: bench/throughput.sh [ROUNDS]   (default 5 rounds; about 10 minutes on one core, plus the build and
# the first time the prefix). BENCH_MEMORY_COUNTS="10" measures memory with 10 connections only (and with
# ROUNDS 0 nothing else);
# BENCH_MEMORY_MAPS=1 adds which of the program's mappings grew between idle and up (the runs' threads,
# the windows' X surfaces, the heap); BENCH_SILENT=1 keeps the status windows from ever being shown
# (silent_connection), to tell what they cost; BENCH_NO_CHANNEL=1 runs the connections without the
# management channel, as the older daemon does.
# BENCH_LINE_FLOOD=50000 floods fewer lines one write at a time (about 8k lines/s under Wine: a round takes
# half a minute per side with the default 200000).
#
# Everything measured (Wine's server, the X server, the daemon, the program, the probe) runs on one core,
# the last one, unless BENCH_CPUS says otherwise (a taskset list, or "all"). Under Wine every pipe write and
# every read that finds the pipe empty is a round trip through the wine server; spread over several cores,
# a round's speed depends on how the daemon, the reader and the server happen to interleave, and single
# rounds scatter by a factor of 3 or more (both ways) on a shared 2-core machine. On one core the daemon
# fills the pipe before the reader runs, rounds agree within a few per cent, and the ratio is what the
# program's own work per line costs against the anchors.
# Needs nothing run first: like scripts/test.sh it installs what is missing and builds build/mingw, then
# uses a Wine prefix of its own under build/bench-throughput. Set BENCH_PRODUCT_EXE to measure another
# corvixgui.exe (the one of an earlier commit, for a before-and-after). Not a test: the figures are printed
# with their targets, never checked.
set -euo pipefail
BENCH_NAME=throughput
source "$(dirname "$0")/bench_lib.sh"

ROUNDS="${1:-5}"
LENGTH=80
LINE_BYTES=$((LENGTH + 2))
read -r -a MODES <<<"${BENCH_MODES:-block line}" # BENCH_MODES=block: one kind only
declare -A FLOOD_LINES=([block]=200000 [line]=${BENCH_LINE_FLOOD:-200000})
declare -A TARGET=([block]=0.75 [line]=0.95)
LAG_TARGET_MS=250
read -r -a MEMORY_COUNTS <<<"${BENCH_MEMORY_COUNTS:-1 10 25 50}"
MEMORY_CONNECTIONS=50 # configurations written: the largest count
MEMORY_TARGET_COUNT=10
MEMORY_TARGET=1.6
STARTED=$SECONDS

bench_setup
CORES=$(nproc)
BENCH_CPUS="${BENCH_CPUS:-$((CORES - 1))}"
wineserver -k >/dev/null 2>&1 || true
if [ "$BENCH_CPUS" != all ]; then
  # Set after the build; every Wine process and server started from here on inherits it.
  taskset -p -c "$BENCH_CPUS" $$ >/dev/null
  if [ -n "$XVFB_PID" ]; then taskset -a -p -c "$BENCH_CPUS" "$XVFB_PID" >/dev/null; fi
fi
# One wine server for the whole run (the clean-up ends it): none starts or ends inside a measurement.
wineserver -p
w_install=$(win_path "$INSTALL")
w_daemon=$(win_path "$INSTALL/bin/openvpn.exe")
w_flood_log=$(win_path "$INSTALL/log/flood.log")
for mode in "${MODES[@]}"; do
  # A configuration folder per kind, so that the flood is connection 0 and logs to flood.log in both.
  mkdir -p "$INSTALL/config-$mode"
  printf '#fake flood %s %s %s\r\n#fake wait\r\n' "${FLOOD_LINES[$mode]}" "$LENGTH" "$mode" \
    >"$INSTALL/config-$mode/flood.ovpn"
  bench_certificate "$INSTALL/config-$mode/flood.ovpn"
done
mkdir -p "$INSTALL/config-memory"
for i in $(seq -w 1 "$MEMORY_CONNECTIONS"); do
  # Today's daemon with the management channel it always has; BENCH_NO_CHANNEL=1: the fake daemon's own
  # connecting sequence without one, as the older daemon runs.
  if [ -n "${BENCH_NO_CHANNEL:-}" ]; then
    script=''
  else
    script='#fake management\r\n#fake print 2026-12-16 10:00:00 OpenVPN 2.6.22 x86_64-w64-mingw32\r\n'
    script+='#fake print 2026-12-16 10:00:05 Initialization Sequence Completed\r\n#fake wait\r\n'
  fi
  printf 'client\r\nremote vpn%s.example 1194\r\n%b' "$i" "$script" >"$INSTALL/config-memory/site$i.ovpn"
  bench_certificate "$INSTALL/config-memory/site$i.ovpn"
done

PRODUCT_PID=""
start_product() {
  wine "$INSTALL/corvixgui.exe" >/dev/null 2>&1 &
  PRODUCT_PID=$!
}

# CPU time of the display (the wine server's and any process's come from bench_lib.sh).
display_ticks() {
  if [ -n "$XVFB_PID" ]; then ticks_of "$XVFB_PID"; else echo 0; fi
}
TICK_MS=$((1000 / $(getconf CLK_TCK)))

rate_of() { sed -n 's/.* = \([0-9]*\) lines\/s.*/\1/p' <<<"$1"; }
steady_rate_of() { sed -n 's/.*; \([0-9]*\) lines\/s from then.*/\1/p' <<<"$1"; }
first_line_of() { sed -n 's/.*(first line after \([0-9]*\) ms.*/\1/p' <<<"$1" | head -n 1; }
lag_of() { sed -n "s/^window lag.* $1 \([0-9]*\) ms.*/\1/p" <<<"$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# Rates per side and kind, one entry per round (a failed round leaves its entry empty).
declare -A RATES STEADY FIRST LAG_MEDIANS LAG_WORST
note_rates() {
  local side=$1 mode=$2 out=$3
  RATES[$side.$mode]+="$(rate_of "$out" | head -n 1):"
  STEADY[$side.$mode]+="$(steady_rate_of "$out" | head -n 1):"
  FIRST[$side.$mode]+="$(first_line_of "$out"):"
}

# One run of a reader that is not the program: pipe_log.exe, or anchor_log.exe with ARGS.
run_reader() {
  local side=$1 mode=$2 round=$3 exe=$4 out server
  shift 4
  server=$(server_ticks)
  rm -f "$INSTALL/log/reader.log"
  out=$(wine "$INSTALL/$exe" "$@" "$w_daemon" "$w_install\\config-$mode" flood.ovpn \
    "$w_install\\log\\reader.log" "${FLOOD_LINES[$mode]}") || true # a failed round prints why and counts for nothing
  echo "round $round $mode $side: $out" | sed '2,$s/^/         /'
  echo "         wineserver CPU $(($(($(server_ticks) - server)) * TICK_MS)) ms"
  note_rates "$side" "$mode" "$out"
}

run_side() {
  case $1 in
  anchor) run_reader anchor "$2" "$3" anchor_log.exe ;;
  window) run_reader window "$2" "$3" anchor_log.exe --window ;;
  pipe_log) run_reader pipe_log "$2" "$3" pipe_log.exe ;;
  product) run_product "$2" "$3" ;;
  esac
}

run_product() {
  local mode=$1 round=$2 out lines_in_log last_line server display
  bench_settings enable_auto_connect=0 silent_connection=${BENCH_SILENT:-0} log_append=0 "config_dir=$w_install\\config-$mode"
  rm -f "$INSTALL/log/flood.log"
  start_product
  server=$(server_ticks)
  display=$(display_ticks)
  out=$(wine "$INSTALL/gui_probe.exe" flood 0 "$w_flood_log" "${FLOOD_LINES[$mode]}" "$LINE_BYTES" 300 ${BENCH_WINDOW_POLL_MS:-}) || true
  server=$((($(server_ticks) - server) * TICK_MS))
  display=$((($(display_ticks) - display) * TICK_MS))
  echo "round $round $mode corvixgui $out" | sed '2,$s/^/         /'
  echo "         wineserver CPU $server ms, X server CPU $display ms (whole probe run)"
  lines_in_log=$(grep -c '' "$INSTALL/log/flood.log" || true)
  last_line=$(tail -n 1 "$INSTALL/log/flood.log" | cut -c1-20)
  echo "         log: $lines_in_log lines, last starts '$last_line'"
  wine "$INSTALL/gui_probe.exe" quit 1
  wait "$PRODUCT_PID" || true
  note_rates product "$mode" "$out"
  LAG_MEDIANS[$mode]+="$(lag_of median "$out") "
  LAG_WORST[$mode]+="$(lag_of worst "$out") "
}

SIDES=(anchor window product)
if [ "${BENCH_PIPE_LOG:-0}" = 1 ]; then SIDES+=(pipe_log); fi
say "throughput: $ROUNDS rounds; block ${FLOOD_LINES[block]} lines, line ${FLOOD_LINES[line]} lines, $LENGTH characters;" \
  "CPUs $BENCH_CPUS of $CORES, load $(cut -d' ' -f1-3 /proc/loadavg); product $(basename "${BENCH_PRODUCT_EXE:-corvixgui.exe}")" \
  "$(md5sum "$INSTALL/corvixgui.exe" | cut -c1-8)"
for round in $(seq 1 "$ROUNDS"); do
  for mode in "${MODES[@]}"; do
    # The order turns every round so that no side always runs on a warmer machine.
    count=${#SIDES[@]}
    for i in $(seq 0 $((count - 1))); do run_side "${SIDES[$(((i + round) % count))]}" "$mode" "$round"; done
  done
done

entries() { tr ':' '\n' <<<"$1" | grep . || true; }
# The ratio of two sides in each round where both have a figure.
round_ratios() {
  paste -d' ' <(tr ':' '\n' <<<"$1" | head -n "$ROUNDS") <(tr ':' '\n' <<<"$2" | head -n "$ROUNDS") |
    awk 'NF == 2 && $2 > 0 {printf "%.2f\n", $1 / $2}'
}
# With 0 rounds only the memory is measured.
if [ "$ROUNDS" -gt 0 ]; then
echo
worst_lag_all=0
for mode in "${MODES[@]}"; do
  printf '%s writes, %s lines (medians of %s paired rounds):\n' "$mode" "${FLOOD_LINES[$mode]}" "$ROUNDS"
  for side in "${SIDES[@]}"; do
    printf '  %-28s %7s lines/s (%s lines/s from the first line; first line after %s ms)\n' "$side:" \
      "$(entries "${RATES[$side.$mode]}" | median)" "$(entries "${STEADY[$side.$mode]}" | median)" \
      "$(entries "${FIRST[$side.$mode]}" | median)"
  done
  for anchor in anchor window; do
    ratios=$(round_ratios "${RATES[product.$mode]}" "${RATES[$anchor.$mode]}")
    steady=$(round_ratios "${STEADY[product.$mode]}" "${STEADY[$anchor.$mode]}")
    printf '  product / %-6s per round: %s; median %s%s; from the first line: median %s\n' "$anchor" \
      "$(tr '\n' ' ' <<<"$ratios" | sed 's/ $//')" "$(median <<<"$ratios")" \
      "$([ $anchor = anchor ] && printf ' (target >= %s)' "${TARGET[$mode]}")" "$(median <<<"$steady")"
  done
  lag_median=$(tr ' ' '\n' <<<"${LAG_MEDIANS[$mode]}" | grep . | median)
  lag_worst=$(tr ' ' '\n' <<<"${LAG_WORST[$mode]}" | grep . | sort -g | tail -n 1)
  printf '  window lag behind the log file: median %s ms, worst %s ms\n' "${lag_median:-?}" "${lag_worst:-?}"
  worst_lag_all=$(awk -v a="$worst_lag_all" -v b="${lag_worst:-0}" 'BEGIN {print (b > a ? b : a)}')
done
runs=$((ROUNDS * ${#MODES[@]}))
printf 'window lag, worst over %s runs: %s ms (target <= %s ms)\n' "$runs" "$worst_lag_all" "$LAG_TARGET_MS"
fi

working_set_of() { sed -n 's/.*WorkingSet \([0-9.]*\) MB.*/\1/p' <<<"$1"; }
threads_of() { for pid in $(prefix_pids 'corvixgui\.exe'); do awk '/^Threads:/ {print $2}' "/proc/$pid/status"; done; }
# Resident kB of the program's mappings, summed by what they map (a file's name, or the kind of anonymous
# memory and its size), one "name kB" line each: BENCH_MEMORY_MAPS=1 prints what grew between idle and up.
maps_of() {
  for pid in $(prefix_pids 'corvixgui\.exe'); do
    python3 - "/proc/$pid/smaps" <<'PY'
import collections, re, sys
rss, name = collections.Counter(), None
for line in open(sys.argv[1]):
    m = re.match(r"([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+ *(.*)", line)
    if m:
        size = (int(m.group(2), 16) - int(m.group(1), 16)) // 1024
        name = m.group(3).strip().replace(" ", "_") or "anon-%dkB" % size
    elif line.startswith("Rss:"):
        rss[name] += int(line.split()[1])
for n, kb in rss.items():
    print(n, kb)
PY
  done
}
print_map_growth() {
  awk 'NR == FNR {before[$1] = $2; next} {grew = $2 - before[$1]; if (grew >= 64) printf "   %-40s +%d kB\n", $1, grew}' \
    "$1" "$2" | sort -t+ -k2 -rn | head -15
}
# One fresh program per count: its idle working set, then with `count` connections up.
measure_memory() {
  local count=$1 idle busy idle_threads busy_threads done_count idle_ws busy_ws
  bench_settings enable_auto_connect=0 silent_connection=${BENCH_SILENT:-0} log_append=0 "config_dir=$w_install\\config-memory"
  rm -f "$INSTALL"/log/site*.log
  start_product
  sleep 3
  idle=$(wine "$INSTALL/gui_probe.exe" memory)
  idle_threads=$(threads_of)
  if [ -n "${BENCH_MEMORY_MAPS:-}" ]; then maps_of >"$BENCH_DIR/maps-idle"; fi
  wine "$INSTALL/gui_probe.exe" connect 0 "$count"
  done_count=0
  for _ in $(seq 1200); do
    done_count=$( (grep -l 'Initialization Sequence Completed' "$INSTALL"/log/site*.log 2>/dev/null || true) | wc -l)
    [ "$done_count" -ge "$count" ] && break
    sleep 0.1
  done
  sleep 2 # the monitors act on the line after writing it to the log
  busy=$(wine "$INSTALL/gui_probe.exe" memory)
  busy_threads=$(threads_of)
  if [ -n "${BENCH_MEMORY_MAPS:-}" ]; then maps_of >"$BENCH_DIR/maps-up"; fi
  wine "$INSTALL/gui_probe.exe" quit "$count"
  wait "$PRODUCT_PID" || true
  idle_ws=$(working_set_of "$idle")
  busy_ws=$(working_set_of "$busy")
  printf '%2s connections (%s up): idle %s MB, %s threads; up %s MB, %s threads; ratio %s; %s MB and %s threads per connection\n' \
    "$count" "$done_count" "$idle_ws" "${idle_threads:-?}" "$busy_ws" "${busy_threads:-?}" "$(ratio "$busy_ws" "$idle_ws")" \
    "$(awk -v a="$busy_ws" -v b="$idle_ws" -v n="$count" 'BEGIN {printf "%.2f", (a - b) / n}')" \
    "$(awk -v a="${busy_threads:-0}" -v b="${idle_threads:-0}" -v n="$count" 'BEGIN {printf "%.1f", (a - b) / n}')"
  if [ -n "${BENCH_MEMORY_MAPS:-}" ]; then print_map_growth "$BENCH_DIR/maps-idle" "$BENCH_DIR/maps-up"; fi
  if [ "$count" -eq "$MEMORY_TARGET_COUNT" ]; then
    printf '   working set with %s connections / idle: %s (target <= %s)\n' "$count" "$(ratio "$busy_ws" "$idle_ws")" \
      "$MEMORY_TARGET"
  fi
}
say "memory with ${MEMORY_COUNTS[*]} connections"
for count in "${MEMORY_COUNTS[@]}"; do measure_memory "$count"; done
# Wine itself at times aborts in a process that makes this many threads: that costs the figure, not the run.
wine "$INSTALL/thread_cost.exe" || echo "thread_cost.exe failed under Wine (exit $?)"

say "throughput benchmark took $((SECONDS - STARTED)) s"
