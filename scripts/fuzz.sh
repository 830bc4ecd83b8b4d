#!/usr/bin/env bash
# Builds the core's libFuzzer targets natively (clang, address and undefined-behaviour sanitizers) and
# runs each for a number of inputs. Not part of the test command.
# Usage: scripts/fuzz.sh [INPUTS (default 1000000)] [TARGET...]
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

# One line per target: its name, then the harness and the core sources it needs. A target may have a
# seed corpus in fuzz/corpus/NAME/ and a dictionary fuzz/NAME.dict.
TARGETS=(
  "zip_archive fuzz/zip_archive_fuzz.cpp src/core/zip_archive.cpp src/core/package_files.cpp src/core/text.cpp -lz"
)

if ! command -v clang++ >/dev/null || [ ! -f /usr/include/zlib.h ] ||
  ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  say "installing clang, its fuzzer runtime and zlib"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang libclang-rt-dev zlib1g-dev
fi

inputs=${1:-1000000}
shift || true
wanted=("$@")
out="$BUILD/fuzz"
mkdir -p "$out"
status=0

for line in "${TARGETS[@]}"; do
  read -r name sources <<<"$line"
  if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " == *" $name "* ]]; then continue; fi
  dir="$out/$name"
  rm -rf "$dir/crashes"
  mkdir -p "$dir/corpus" "$dir/crashes"
  say "building $name"
  # shellcheck disable=SC2086
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Isrc/core -o "$dir/$name" $sources
  options=(-runs="$inputs" -max_len=8192 -rss_limit_mb=2048 -artifact_prefix="$dir/crashes/" -print_final_stats=1)
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  say "running $name for $inputs inputs"
  start=$(date +%s)
  # New inputs go to the working corpus under build/; the checked-in seeds stay as they are.
  if "$dir/$name" "${options[@]}" "$dir/corpus" "${seeds[@]}" >"$dir/run.log" 2>&1; then :; else status=1; fi
  seconds=$(($(date +%s) - start))
  ran=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/run.log" | tail -1)
  crashes=$(find "$dir/crashes" -type f | wc -l)
  printf 'target=%s inputs=%s crashes=%s seconds=%s\n' "$name" "${ran:-0}" "$crashes" "$seconds"
  if [ "$crashes" -gt 0 ]; then status=1; tail -40 "$dir/run.log"; fi
done
exit $status
