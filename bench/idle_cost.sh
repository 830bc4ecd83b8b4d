#!/usr/bin/env bash
# Idle cost of the route keeper: one connection up and the route check running once a second; the
# program's own CPU time (user + system of the wine process of corvixgui.exe, from /proc) over a measured
# span, as a share of one core. Three spans, one after the other in one program run:
#   repairing  - the daemon printed its two route lines; their routes are never in this machine's table,
#                so every check lists the table and runs its three route commands (to the recording
#                route.exe beside the program: no real route is touched)
#   switch off - Auto Routing switched off (command 226): every check lists the table and runs nothing
#   no routes  - a connection whose daemon printed no route lines: the check has nothing to act on
# The wine server's CPU in each span is shown beside it (it serves only this benchmark's prefix).
#
# Usage: bench/idle_cost.sh [SECONDS]   (default 60 per span). Needs nothing run first (builds build/mingw
# and uses a prefix of its own under build/bench-idle-cost). Not a test: figures are printed with the goal.
set -euo pipefail
BENCH_NAME=idle-cost
source "$(dirname "$0")/bench_lib.sh"

SPAN="${1:-60}"
GOAL_PERCENT=0.2

bench_setup
wineserver -p
TICK_MS=$((1000 / $(getconf CLK_TCK)))

cat >"$INSTALL/config/a.ovpn" <<'CONF'
client
#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting
#fake print Tue Dec 15 10:00:01 2026 route ADD 203.0.113.7 MASK 255.255.255.255 192.168.1.1
#fake print Tue Dec 15 10:00:01 2026 route ADD 0.0.0.0 MASK 0.0.0.0 10.8.0.5
#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed
#fake wait
CONF
cat >"$INSTALL/config/b.ovpn" <<'CONF'
client
#fake print Tue Dec 15 10:00:00 2026 OpenVPN 2.1.4 starting
#fake print Tue Dec 15 10:00:02 2026 Initialization Sequence Completed
#fake wait
CONF
bench_settings "show_balloon=0" "silent_connection=1" "enable_auto_connect=0"

route_runs() { if [ -f "$INSTALL/route.record" ]; then wc -l <"$INSTALL/route.record"; else echo 0; fi; }
probe() { wine "$INSTALL/gui_probe.exe" "$@" >/dev/null 2>&1; }

wine "$INSTALL/corvixgui.exe" >/dev/null 2>&1 &
probe connect 0 1
sleep 5
PRODUCT=$(prefix_pids 'corvixgui\.exe' | head -n 1)
if [ -z "$PRODUCT" ]; then
  echo "corvixgui.exe is not running" >&2
  exit 1
fi

measure() {
  local name=$1 before server runs after
  before=$(ticks_of "$PRODUCT")
  server=$(server_ticks)
  runs=$(route_runs)
  sleep "$SPAN"
  after=$(ticks_of "$PRODUCT")
  local ms=$(((after - before) * TICK_MS))
  local server_ms=$((($(server_ticks) - server) * TICK_MS))
  awk -v n="$name" -v ms="$ms" -v s="$SPAN" -v sv="$server_ms" -v r="$(($(route_runs) - runs))" -v g="$GOAL_PERCENT" \
    'BEGIN {printf "%-11s program %6d ms in %d s = %6.3f%% of one core (goal %s%%); wine server %d ms; %d route commands\n",
            n, ms, s, ms / (s * 10), g, sv, r}'
}

measure "repairing"
probe command 226
sleep 3
measure "switch off"
probe command 226
probe command 400
sleep 3
probe connect 1 1
sleep 5
measure "no routes"
wine "$INSTALL/gui_probe.exe" quit 2 || true
