#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ and runs each for a few seconds
# (FUZZ_SECONDS, 10 by default) on its seeds in fuzz/corpus/<name without fuzz_> (from an
# empty corpus where it has none), so that none of them rots. Fails when a target does not
# build or reports a fault; the report and the input are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS="${FUZZ_SECONDS:-10}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRANE_FUZZ=ON -DKESTRANE_TESTS=OFF -DKESTRANE_TESTAPP=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export FUZZ_WORK="$work" FUZZ_ROOT="$PWD"

run_target() {
  local binary="$1" name
  name="$(basename "$binary")"
  local seeds="$FUZZ_ROOT/fuzz/corpus/${name#fuzz_}" corpus="$FUZZ_WORK/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  if "$binary" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=60 \
       -artifact_prefix="$FUZZ_WORK/$name-" "$corpus" $seeds >"$FUZZ_WORK/$name.log" 2>&1; then
    echo "fuzz: $name $(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$FUZZ_WORK/$name.log" | tail -n 1)"
  else
    echo "fuzz: $name FAILED"
    tail -n 60 "$FUZZ_WORK/$name.log"
    for input in "$FUZZ_WORK/$name-"*; do [ -f "$input" ] && { echo "input $input:"; od -A x -t x1z "$input" | head -n 40; }; done
    return 1
  fi
}
export -f run_target

find build-fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort |
  xargs -P "$(nproc)" -I{} bash -c 'run_target "$@"' _ {}
