#!/usr/bin/env bash
# The real-daemon tier: corvixgui.exe under Wine drives OpenVPN 2.6 built for Windows from third_party/,
# against Debian's openvpn servers. Everything of the tier (servers, Xvfb, Wine) runs in a private network
# namespace with only its own loopback, so no interface or route ever appears on this machine.
# Arguments go to the driver (e.g. --gtest_filter=RealConnectionTest.*).
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
source "$ROOT/scripts/lib/real_daemon.sh"
cd "$ROOT"

TIER="$BUILD/real-tier"
DRIVER="$BUILD/mingw/tests/real-daemon/real_daemon_driver.exe"

if [ -z "${CORVIX_REAL_TIER_INSIDE:-}" ]; then
  ensure_packages
  ensure_real_daemon_packages
  build_real_daemon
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

# Fixed ports: nothing else lives in this namespace.
export REAL_CERTIFICATE_PORT=21194 REAL_PASSWORD_PORT=21195 REAL_RESTARTABLE_PORT=21196
# Test secrets only: the keys and the password check below are made with them on every run.
export REAL_TIER_PASSPHRASE="tier-phrase-7" REAL_TIER_USER="alice" REAL_TIER_PASSWORD="tier-password-7"

rm -rf "$TIER"
mkdir -p "$TIER/data" "$TIER/control" "$TIER/servers" "$TIER/installs"
DATA="$TIER/data"

# A certificate authority, the servers' certificate and the clients' (one with a pass phrase, one that
# ends within a day), all written afresh so that their dates are relative to today.
make_certificates() {
  local quiet="$TIER/openssl.log"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$DATA/ca.key" -out "$DATA/ca.crt" -days 3650 \
    -subj "/CN=Corvix Tier CA" >>"$quiet" 2>&1
  printf 'basicConstraints=CA:FALSE\n' >"$DATA/leaf.ext"
  local name days
  for name in server:3650 client:3650 soon:1; do
    days=${name#*:}
    name=${name%%:*}
    openssl req -newkey rsa:2048 -nodes -keyout "$DATA/$name.key" -out "$DATA/$name.csr" -subj "/CN=tier-$name" \
      >>"$quiet" 2>&1
    openssl x509 -req -in "$DATA/$name.csr" -CA "$DATA/ca.crt" -CAkey "$DATA/ca.key" -CAcreateserial \
      -days "$days" -extfile "$DATA/leaf.ext" -out "$DATA/$name.crt" >>"$quiet" 2>&1
    date -u -d "$(openssl x509 -in "$DATA/$name.crt" -noout -enddate | cut -d= -f2)" '+%Y %m %d %H:%M:%S' \
      >"$DATA/$name.end"
  done
  # The daemon's TLS library reads the traditional encrypted form only.
  openssl rsa -in "$DATA/client.key" -aes256 -traditional -passout "pass:$REAL_TIER_PASSPHRASE" \
    -out "$DATA/client-encrypted.key" >>"$quiet" 2>&1
  cat >"$DATA/check-password.sh" <<CHECK
#!/bin/sh
# \$1: a file with the user name and the password, a line each.
[ "\$(sed -n 1p "\$1")" = "$REAL_TIER_USER" ] && [ "\$(sed -n 2p "\$1")" = "$REAL_TIER_PASSWORD" ]
CHECK
  chmod 755 "$DATA/check-password.sh"
}

# The arguments of each server: a server mode on a tun device that gets no address (this namespace's own),
# listening on 127.0.0.1.
server_arguments() {
  local common=(--mode server --tls-server --proto udp4 --local 127.0.0.1 --dev-type tun --ifconfig-noexec
    --route-noexec --topology subnet --ca "$DATA/ca.crt" --cert "$DATA/server.crt" --key "$DATA/server.key"
    --dh none --disable-dco --duplicate-cn --keepalive 2 10 --explicit-exit-notify 1 --verb 3)
  case "$1" in
    certificate) echo "${common[@]}" --port "$REAL_CERTIFICATE_PORT" --dev tier0 --server 10.201.0.0 255.255.255.0 ;;
    password)
      echo "${common[@]}" --port "$REAL_PASSWORD_PORT" --dev tier1 --server 10.202.0.0 255.255.255.0 \
        --verify-client-cert none --username-as-common-name --script-security 2 \
        --auth-user-pass-verify "$DATA/check-password.sh" via-file
      ;;
    restartable) echo "${common[@]}" --port "$REAL_RESTARTABLE_PORT" --dev tier2 --server 10.203.0.0 255.255.255.0 ;;
    *) return 1 ;;
  esac
}

# Starts server $1 and waits until it listens.
start_server() {
  local name=$1 arguments log="$TIER/servers/$1.$(date +%s%N).log"
  arguments=$(server_arguments "$name") || return 1
  # shellcheck disable=SC2086  # the arguments hold no blanks
  openvpn --daemon "tier-$name" --writepid "$TIER/servers/$name.pid" --log "$log" $arguments || return 1
  local _
  for _ in $(seq 200); do
    grep -q "Initialization Sequence Completed" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "server $name did not start:" >&2
  cat "$log" >&2
  return 1
}

# Stops server $1 (the process started above, by its id) and waits until it has gone.
stop_server() {
  local pid
  pid=$(cat "$TIER/servers/$1.pid" 2>/dev/null) || return 1
  kill "$pid" 2>/dev/null || return 1
  local _
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$TIER/servers/$1.pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# Carries out the driver's requests ("stop restartable", "start restartable"): a file "request" in the
# control folder, answered with "done" holding ok or fail.
watch_requests() {
  local control="$TIER/control" action name
  while :; do
    if [ -f "$control/request" ]; then
      read -r action name <"$control/request" || true
      rm -f "$control/request"
      if case "$action" in start) start_server "$name" ;; stop) stop_server "$name" ;; *) false ;; esac; then
        echo ok >"$control/done.new"
      else
        echo fail >"$control/done.new"
      fi
      mv "$control/done.new" "$control/done"
    fi
    sleep 0.1
  done
}

WATCHER_PID=""
finish() {
  if [ -n "$WATCHER_PID" ]; then kill "$WATCHER_PID" 2>/dev/null || true; fi
  local server
  for server in certificate password restartable; do stop_server "$server" 2>/dev/null || true; done
  stop_display
}
trap finish EXIT

make_certificates
for server in certificate password restartable; do start_server "$server"; done
watch_requests &
WATCHER_PID=$!

CORVIX_FORCE_XVFB=1
ensure_display
prepare_prefix

say "real daemon: scenarios under Wine (servers on 127.0.0.1 in a private network namespace)"
status=0
CORVIX_EXE="$BUILD/mingw/src/corvixgui.exe" \
  FAKE_DAEMON_EXE="$BUILD/mingw/tests/fake-daemon/openvpn.exe" \
  REAL_DAEMON_EXE="$REAL_DAEMON_EXE" REAL_TIER_DATA="$DATA" REAL_TIER_CONTROL="$TIER/control" \
  E2E_WORK_DIR="$TIER/installs" \
  timeout 1800 wine "$DRIVER" "$@" || status=$?
say "real daemon: tier took $((SECONDS - started)) s"
exit "$status"
