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
  cp "$BENCH_BIN"/{launch_timer,bare_startup,pipe_log,gui_probe,thread_cost}.exe "$INSTALL/"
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
