#!/bin/sh
# The metafile object tables under load: an EMF of brush creations and selections of a missing
# handle, and a placeable WMF of brush creations, deletions and re-creations in freed slots,
# each converted with Vorlenta (tool jpeg_convert, best of RUNS) at SCALE 1 and at SCALE 10
# (ten times the records). The time per record should stay flat as the record count grows.
#   bench/metafile_objects_bench.sh [BUILD_DIR] [RUNS]
# BUILD_DIR is an optimised build (default build-release); it is configured and built when
# the tools or the library are missing.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
runs=${2:-3}
. "$here/bench/bench_setup.sh"
bench_setup "$build" jpeg_convert metafile_objects_sample
tool=$build/tests/jpeg_convert
sample=$build/tests/metafile_objects_sample

printf '%-4s %6s %9s %10s %10s %14s\n' kind scale records bytes seconds 'us per record'
for kind in emf wmf; do
  for scale in 1 10; do
    source=$work/objects$scale.$(echo $kind | tr a-z A-Z)
    records=$("$sample" "$kind" "$source" "$scale")
    seconds=$("$tool" "$library" "$source" "$work/objects.pdf" "$runs")
    qpdf --check "$work/objects.pdf" >/dev/null
    printf '%-4s %6d %9d %10d %10.4f %14.3f\n' "$kind" "$scale" "$records" "$(stat -c %s "$source")" "$seconds" \
      "$(echo "$seconds * 1000000 / $records" | bc -l)"
  done
done
