# Shared by the benchmark scripts: build, a private Wine prefix and installation per benchmark, settings,
# and the clean-up. Source after setting BENCH_NAME.
# shellcheck shell=bash

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
cd "$ROOT"

BENCH_DIR="$BUILD/bench-$BENCH_NAME"
INSTALL="$BENCH_DIR/install"
export WINEPREFIX="$BENCH_DIR/prefix"
BENCH_BIN="$BUILD/mingw/bench"

bench_cleanup() {
  stop_display
}

# BENCH_PRODUCT_EXE, when set, is the corvixgui.exe measured instead of the one just built (to compare a
# change made elsewhere).
# Builds everything, creates or reuses the prefix, starts a display if needed, and lays out a fresh
# installation: corvixgui.exe, the fake daemon as bin\openvpn.exe, the benchmark helpers, empty config
# and log folders.
bench_setup() {
  ensure_packages
  build_mingw >/dev/null
  mkdir -p "$BENCH_DIR"
  prepare_prefix
  wineserver -k >/dev/null 2>&1 || true  # leftovers of an interrupted run of this benchmark
  trap bench_cleanup EXIT
  ensure_display
  rm -rf "$INSTALL"
  mkdir -p "$INSTALL/bin" "$INSTALL/config" "$INSTALL/log"
  cp "$BUILD/mingw/tests/fake-daemon/openvpn.exe" "$INSTALL/bin/"
  cp "${BENCH_PRODUCT_EXE:-$BUILD/mingw/src/corvixgui.exe}" "$INSTALL/corvixgui.exe"
  cp "$BUILD/mingw/tests/fake-daemon/route.exe" "$INSTALL/"  # route commands are recorded, never run
  cp "$BENCH_BIN"/{launch_timer,bare_startup,pipe_log,anchor_log,gui_probe,thread_cost}.exe "$INSTALL/"
}

win_path() { winepath -w "$1" 2>/dev/null; }

# A certificate valid for years beside the configuration CONFIG (its extension replaced by .crt), as an
# installed configuration has: without one the program reports the missing file and waits for an answer.
bench_certificate() {
  printf 'Certificate:\r\n        Validity\r\n            Not Before: Jan  1 00:00:00 2020 GMT\r\n            Not After : Dec 31 23:59:59 2099 GMT\r\n' \
    >"${1%.*}.crt"
}

# Replaces the settings key with the installation folder and the given NAME=VALUE pairs, in one import.
bench_settings() {
  local file="$BENCH_DIR/settings.reg"
  {
    echo 'REGEDIT4'
    echo
    echo '[-HKEY_LOCAL_MACHINE\Software\CorVIX-GUI]'
    echo
    echo '[HKEY_LOCAL_MACHINE\Software\CorVIX-GUI]'
    echo "@=\"$(win_path "$INSTALL" | sed 's/\\/\\\\/g')\""
    local pair
    for pair in "$@"; do
      echo "\"${pair%%=*}\"=\"$(printf '%s' "${pair#*=}" | sed 's/\\/\\\\/g')\""
    done
  } >"$file"
  wine regedit /S "$(win_path "$file")" >/dev/null 2>&1
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# The Linux processes of this benchmark's prefix whose command line matches PATTERN.
prefix_pids() {
  local pid
  for pid in $(pgrep -f "$1" || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then echo "$pid"; fi
  done
}

# CPU time (user + system, in clock ticks) used so far by a process, and by this prefix's wine server.
ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
server_ticks() {
  local pid ticks=0
  for pid in $(prefix_pids wineserver); do ticks=$((ticks + $(ticks_of "$pid"))); done
  echo "$ticks"
}
