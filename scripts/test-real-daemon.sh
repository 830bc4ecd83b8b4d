#!/usr/bin/env bash
# The real-daemon tier: corvixgui.exe under Wine drives OpenVPN 2.6 built for Windows from third_party/,
# against Debian's openvpn servers. Everything of the tier (servers, Xvfb, Wine) runs in a private network
# namespace with only its own loopback, so no interface or route ever appears on this machine.
# Arguments go to the driver (e.g. --gtest_filter=RealConnectionTest.*).
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$ROOT/scripts/lib/real_daemon.sh"
source "$ROOT/scripts/lib/real_service.sh"
source "$ROOT/scripts/lib/real_tier_servers.sh"
source "$ROOT/scripts/lib/tier_browser.sh"
cd "$ROOT"

DRIVER="$BUILD/mingw/tests/real-daemon/real_daemon_driver.exe"

if [ -z "${CORVIX_REAL_TIER_INSIDE:-}" ]; then
  ensure_packages
  ensure_real_daemon_packages
  build_real_daemon
  build_real_service
  build_mingw
  # A namespace of its own takes root; sudo keeps the environment the tier needs.
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- env CORVIX_REAL_TIER_INSIDE=1 "$0" "$@"
  fi
  exec sudo --preserve-env unshare --net -- env CORVIX_REAL_TIER_INSIDE=1 "$0" "$@"
fi

started=$SECONDS
ip link set lo up
# A prefix and a screen of its own: Wine processes of another session live outside this namespace.
export WINEPREFIX="$BUILD/wineprefix-real"

WATCHER_PID=""
finish() {
  if [ -n "$WATCHER_PID" ]; then kill "$WATCHER_PID" 2>/dev/null || true; fi
  stop_servers
  stop_display
}
trap finish EXIT

prepare_tier
for server in "${REAL_TIER_SERVERS[@]}"; do start_server "$server"; done
watch_requests &
WATCHER_PID=$!

# CORVIX_TIER_SERVICE_LOG=1 shows what the interactive service writes to its event log (Wine prints it as
# debug output of its "eventlog" channel): its refusals and the daemon's exit codes. Set before the first
# program of the session: the service inherits its environment from the session's service manager.
if [ -n "${CORVIX_TIER_SERVICE_LOG:-}" ]; then export WINEDEBUG="-all,+eventlog"; fi
CORVIX_FORCE_XVFB=1
ensure_display
prepare_prefix
register_browser "$TIER/control"
# The daemon's interactive service, registered afresh (its program path may have moved). Scenarios point it at
# their own installation and start it: services end with the Wine session, which lasts as long as the driver.
wine reg delete 'HKLM\SOFTWARE\OpenVPN' /f >/dev/null 2>&1 || true
wine "$REAL_SERVICE_EXE" -remove >/dev/null 2>&1 || true
wine "$REAL_SERVICE_EXE" -install >/dev/null

say "real daemon: scenarios under Wine (servers on 127.0.0.1 in a private network namespace)"
status=0
CORVIX_EXE="$BUILD/mingw/src/corvixgui.exe" \
  FAKE_DAEMON_EXE="$BUILD/mingw/tests/fake-daemon/openvpn.exe" \
  REAL_DAEMON_EXE="$REAL_DAEMON_EXE" REAL_SERVICE_EXE="$REAL_SERVICE_EXE" REAL_TIER_DATA="$DATA" REAL_TIER_CONTROL="$TIER/control" \
  E2E_WORK_DIR="$TIER/installs" \
  timeout 1800 wine "$DRIVER" "$@" || status=$?
say "real daemon: tier took $((SECONDS - started)) s"
exit "$status"
