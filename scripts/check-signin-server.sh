#!/usr/bin/env bash
# A check by hand of the real-daemon tier's sign-in server and keys, with Debian's openvpn as the client:
# static and dynamic challenges, the sign-in in the browser and UTF-8 names, passwords and pass phrases.
# Once the tier's browser is built (scripts/test-real-daemon.sh builds it), the sign-in page is opened with
# it through Wine's ShellExecute, in a prefix of the check's own. Runs in a private network namespace, like
# the tier, in a folder of its own (build/signin-check).
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
TIER="$BUILD/signin-check"
source "$ROOT/scripts/lib/real_tier_servers.sh"
source "$ROOT/scripts/lib/tier_browser.sh"
cd "$ROOT"

if [ -z "${CORVIX_REAL_TIER_INSIDE:-}" ]; then
  command -v openvpn >/dev/null || { echo "needs Debian's openvpn (scripts/test-real-daemon.sh installs it)" >&2; exit 1; }
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net -- env CORVIX_REAL_TIER_INSIDE=1 "$0" "$@"
  fi
  exec sudo --preserve-env unshare --net -- env CORVIX_REAL_TIER_INSIDE=1 "$0" "$@"
fi

ip link set lo up
WATCHER_PID=""
finish() {
  if [ -n "$WATCHER_PID" ]; then kill "$WATCHER_PID" 2>/dev/null || true; fi
  stop_server signin 2>/dev/null || true
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
}
trap finish EXIT

prepare_tier
start_server signin
watch_requests &
WATCHER_PID=$!

if [ -f "$TIER_BROWSER_EXE" ]; then
  export WINEPREFIX="$BUILD/signin-check-prefix"
  [ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
  register_browser "$TIER/control"
fi

say "sign-in server $(openvpn --version | head -n 1 | cut -d' ' -f1-2) on 127.0.0.1:$REAL_SIGNIN_PORT"
status=0
REAL_TIER_DATA="$DATA" REAL_TIER_CONTROL="$TIER/control" python3 "$ROOT/tests/real-daemon/servers/signin_check.py" ||
  status=$?

# The keys: each takes its own pass phrase as UTF-8 bytes, and no other.
check_key() {
  if openssl rsa -in "$DATA/$1" -passin "pass:$2" -noout 2>/dev/null; then
    [ "$3" = takes ] && echo "ok     $1 takes \"$2\"" && return
  else
    [ "$3" = refuses ] && echo "ok     $1 refuses \"$2\"" && return
  fi
  echo "FAILED $1 with \"$2\""
  status=1
}
check_key client-utf8.key "$REAL_TIER_UTF8_PASSPHRASE" takes
check_key client-utf8.key "$(printf '%s' "$REAL_TIER_UTF8_PASSPHRASE" | iconv -f UTF-8 -t CP1252)" refuses
check_key client-rekeyed.key "$REAL_TIER_NEW_PASSPHRASE" takes
check_key client-rekeyed.key "$REAL_TIER_PASSPHRASE" refuses
exit "$status"
