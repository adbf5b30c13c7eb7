#!/bin/sh
# Encrypting a document holding 100 MB of stream data: the engine (encrypt_bench) against
# qpdf --encrypt on the same plain file, RC4 128-bit and AES-128.
#   bench/encrypt_bench.sh [BUILD_DIR] [MEGABYTES]
# BUILD_DIR is an optimised build (default build-release); it is configured and built
# when the tool is missing.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
megabytes=${2:-100}
. "$here/bench/bench_setup.sh"
bench_setup "$build" encrypt_bench
tool=$build/tests/encrypt_bench

seconds() { # command... ; prints the wall-clock seconds it took
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

for mode in 1 2; do
  engine=$("$tool" "$work/plain.pdf" "$work/engine.pdf" "$mode" "$megabytes")
  if [ "$mode" = 1 ]; then aes=n; name="RC4-128"; else aes=y; name="AES-128"; fi
  qpdf_time=$(seconds qpdf --allow-weak-crypto --compress-streams=n --encrypt user owner 128 --use-aes=$aes -- "$work/plain.pdf" "$work/qpdf.pdf")
  qpdf --check --password=user "$work/engine.pdf" >/dev/null
  ratio=$(echo "$engine / $qpdf_time" | bc -l)
  printf '%s: engine %.3f s, qpdf %.3f s, engine/qpdf %.2f\n' "$name" "$engine" "$qpdf_time" "$ratio"
done
