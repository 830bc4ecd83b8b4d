# The real-daemon tier's Linux side: its certificates and keys, Debian's openvpn servers on 127.0.0.1 and the
# watcher that carries out the driver's requests. Used inside the tier's private network namespace only.
# shellcheck shell=bash

# The tier's folder, laid afresh by prepare_tier.
TIER="${TIER:-$BUILD/real-tier}"
DATA="$TIER/data"

# Fixed ports: nothing else lives in this namespace.
export REAL_CERTIFICATE_PORT=21194 REAL_PASSWORD_PORT=21195 REAL_RESTARTABLE_PORT=21196 REAL_SIGNIN_PORT=21197
export REAL_STALL_PORT=21199
# Only in the sign-in web page's address: the tier's browser records it and no server listens there.
export REAL_SIGNIN_WEB_PORT=21198
# Test secrets only: the keys and the password checks are made with them on every run.
export REAL_TIER_PASSPHRASE="tier-phrase-7" REAL_TIER_USER="alice" REAL_TIER_PASSWORD="tier-password-7"
export REAL_TIER_NEW_PASSPHRASE="tier-phrase-8" REAL_TIER_CODE="123456"
# UTF-8, with characters beyond code page 850 ("€").
export REAL_TIER_UTF8_USER="jürgen" REAL_TIER_UTF8_PASSWORD="pé€ss-ü" REAL_TIER_UTF8_PASSPHRASE="phrase-ü-é-€"

REAL_TIER_SERVERS=(certificate password restartable signin stall)

# A certificate authority, the servers' certificate and the clients' (one that ends within a day), and the
# client key with pass phrases, all written afresh so that their dates are relative to today.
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
  # The daemon's TLS library reads the traditional encrypted form only. The client key, under three pass
  # phrases: the tier's, one in UTF-8 beyond code page 850, and another one (a key whose phrase changed).
  local key
  for key in "client-encrypted:$REAL_TIER_PASSPHRASE" "client-utf8:$REAL_TIER_UTF8_PASSPHRASE" \
    "client-rekeyed:$REAL_TIER_NEW_PASSPHRASE"; do
    openssl rsa -in "$DATA/client.key" -aes256 -traditional -passout "pass:${key#*:}" \
      -out "$DATA/${key%%:*}.key" >>"$quiet" 2>&1
  done
  # The UTF-8 secrets also as files: the driver reads their bytes, whatever locale Wine decodes its environment with.
  printf '%s' "$REAL_TIER_UTF8_USER" >"$DATA/utf8-user"
  printf '%s' "$REAL_TIER_UTF8_PASSWORD" >"$DATA/utf8-password"
  printf '%s' "$REAL_TIER_UTF8_PASSPHRASE" >"$DATA/utf8-passphrase"
  cat >"$DATA/check-password.sh" <<CHECK
#!/bin/sh
# \$1: a file with the user name and the password, a line each.
[ "\$(sed -n 1p "\$1")" = "$REAL_TIER_USER" ] && [ "\$(sed -n 2p "\$1")" = "$REAL_TIER_PASSWORD" ]
CHECK
  chmod 755 "$DATA/check-password.sh"
}

# The tier's folders, afresh, and its certificates. The sign-in server keeps its open challenges, its
# deferred sessions and its control files in signin/.
prepare_tier() {
  rm -rf "$TIER"
  mkdir -p "$DATA" "$TIER/control" "$TIER/servers" "$TIER/installs" "$TIER/signin/challenges" \
    "$TIER/signin/sessions" "$TIER/signin/tmp"
  make_certificates
}

# The arguments of each server: a server mode on a tun device that gets no address (this namespace's own),
# listening on 127.0.0.1.
server_arguments() {
  local base=(--mode server --tls-server --proto udp4 --local 127.0.0.1 --dev-type tun --ifconfig-noexec
    --route-noexec --topology subnet --ca "$DATA/ca.crt" --cert "$DATA/server.crt" --key "$DATA/server.key"
    --dh none --disable-dco --duplicate-cn --explicit-exit-notify 1 --verb 3)
  local common=("${base[@]}" --keepalive 2 10)
  case "$1" in
    certificate) echo "${common[@]}" --port "$REAL_CERTIFICATE_PORT" --dev tier0 --server 10.201.0.0 255.255.255.0 ;;
    password)
      echo "${common[@]}" --port "$REAL_PASSWORD_PORT" --dev tier1 --server 10.202.0.0 255.255.255.0 \
        --verify-client-cert none --username-as-common-name --script-security 2 \
        --auth-user-pass-verify "$DATA/check-password.sh" via-file
      ;;
    restartable) echo "${common[@]}" --port "$REAL_RESTARTABLE_PORT" --dev tier2 --server 10.203.0.0 255.255.255.0 ;;
    signin)
      # Its deferred-sign-in control files go to a folder of the tier's (--tmp-dir).
      echo "${common[@]}" --port "$REAL_SIGNIN_PORT" --dev tier3 --server 10.204.0.0 255.255.255.0 \
        --verify-client-cert none --username-as-common-name --script-security 2 \
        --auth-user-pass-verify "$ROOT/tests/real-daemon/servers/signin-verify.sh" via-file \
        --client-crresponse "$ROOT/tests/real-daemon/servers/signin-crresponse.sh" \
        --tmp-dir "$TIER/signin/tmp" --setenv SIGNIN_FOLDER "$TIER/signin" \
        --setenv SIGNIN_PASSWORD "$REAL_TIER_PASSWORD" --setenv SIGNIN_CODE "$REAL_TIER_CODE" \
        --setenv SIGNIN_URL "http://127.0.0.1:$REAL_SIGNIN_WEB_PORT/approve" \
        --setenv SIGNIN_UTF8_USER "$REAL_TIER_UTF8_USER" --setenv SIGNIN_UTF8_PASSWORD "$REAL_TIER_UTF8_PASSWORD"
      ;;
    stall)
      # Scenarios freeze it: it pings its clients every two seconds and pushes them no time-out of their own, so
      # a client notices the silence only by its counters.
      echo "${base[@]}" --ping 2 --port "$REAL_STALL_PORT" --dev tier4 --server 10.205.0.0 255.255.255.0 ;;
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

# Stops server $1 (the process started above, by its id) and waits until it has gone; a frozen one is
# let go on first.
stop_server() {
  local pid
  pid=$(cat "$TIER/servers/$1.pid" 2>/dev/null) || return 1
  kill -CONT "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || return 1
  local _
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$TIER/servers/$1.pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# Lets the sign-in server's deferred session $1 through: 1 into the control file the check saved for it.
approve_session() {
  local control
  case "$1" in '' | *[!0-9a-f]*) return 1 ;; esac
  control=$(cat "$TIER/signin/sessions/$1" 2>/dev/null) || return 1
  # The server removes the file once the session has ended: a late approval must not make a new one.
  [ -f "$control" ] || return 1
  echo 1 >"$control"
}

# Freezes server $1 (SIGSTOP: it neither reads nor answers, as a server behind a dropping firewall), or
# lets it go on (SIGCONT).
signal_server() {
  local pid
  pid=$(cat "$TIER/servers/$2.pid" 2>/dev/null) || return 1
  kill "-$1" "$pid"
}

# Carries out one request: "start NAME", "stop NAME", "freeze NAME", "thaw NAME" or "approve SESSION".
carry_out() {
  case "$1" in
    start) start_server "$2" ;;
    stop) stop_server "$2" ;;
    freeze) signal_server STOP "$2" ;;
    thaw) signal_server CONT "$2" ;;
    approve) approve_session "$2" ;;
    *) false ;;
  esac
}

# Carries out the requests in the control folder: the driver's file "request", answered with "done", and
# other programs' "request.TAG", answered with "done.TAG" (each holding ok or fail). Each is written under a
# name ending in ".new" and then renamed, so a request is never read half-written, and the driver and the
# tier's browser may ask at the same time.
watch_requests() {
  local control="$TIER/control" request tag action name
  while :; do
    for request in "$control"/request "$control"/request.*; do
      case "$request" in *.new) continue ;; esac
      [ -f "$request" ] || continue
      tag=${request#"$control"/request}
      read -r action name <"$request" || true
      rm -f "$request"
      if carry_out "$action" "$name"; then
        echo ok >"$control/done$tag.new"
      else
        echo fail >"$control/done$tag.new"
      fi
      mv "$control/done$tag.new" "$control/done$tag"
    done
    sleep 0.1
  done
}

stop_servers() {
  local server
  for server in "${REAL_TIER_SERVERS[@]}"; do stop_server "$server" 2>/dev/null || true; done
}
