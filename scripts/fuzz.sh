#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) and runs each for a
# number of inputs, then prints a table: target, inputs, crashes, seconds. Not part of the test command.
#   scripts/fuzz.sh [INPUTS] [TARGET...]     (INPUTS defaults to 1000000; TARGET names like zip_fuzz)
# A crash leaves its input under build/fuzz/crashes/; replay it with build/fuzz/fuzz/<target> <file>.
set -uo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

inputs=${1:-1000000}
shift || true

ensure_fuzz_packages() {
  local needed=()
  command -v cmake >/dev/null || needed+=(cmake)
  command -v ninja >/dev/null || needed+=(ninja-build)
  command -v clang++ >/dev/null || needed+=(clang)
  # libFuzzer's runtime comes with clang's run-time libraries.
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    needed+=("libclang-rt-$(clang --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -n 1)-dev")
  dpkg -s zlib1g-dev >/dev/null 2>&1 || needed+=(zlib1g-dev)
  if [ ${#needed[@]} -gt 0 ]; then
    say "installing ${needed[*]}"
    as_root apt-get update -qq && as_root apt-get install -y -qq "${needed[@]}" >/dev/null
  fi
}

ensure_fuzz_packages
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || { echo "fuzz build failed" >&2; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$BUILD"/fuzz/fuzz/*_fuzz; do targets+=("$(basename "$exe")"); done
fi

mkdir -p "$BUILD/fuzz/crashes"
printf '%-22s %10s %8s %8s\n' target inputs crashes seconds
failed=0
for target in "${targets[@]}"; do
  corpus="$BUILD/fuzz/corpus/$target"
  mkdir -p "$corpus"
  seeds=() dictionary=()
  [ -d "fuzz/seeds/$target" ] && seeds=("fuzz/seeds/$target")
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  log="$BUILD/fuzz/$target.log"
  start=$(date +%s)
  "$BUILD/fuzz/fuzz/$target" -runs="$inputs" -max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "${dictionary[@]}" \
    -artifact_prefix="$BUILD/fuzz/crashes/$target-" "$corpus" "${seeds[@]}" >"$log" 2>&1
  status=$?
  seconds=$(( $(date +%s) - start ))
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  crashes=0
  [ $status -ne 0 ] && crashes=1 && failed=1
  printf '%-22s %10s %8s %8s\n' "$target" "${done_runs:-?}" "$crashes" "$seconds"
  [ $status -ne 0 ] && tail -n 30 "$log" >&2
done
exit $failed
