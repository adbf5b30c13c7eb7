#!/bin/sh
# Converting a 6000 x 4000 JPEG (made here by ImageMagick) with Vorlenta, through the library
# loaded with dlopen (tool jpeg_convert), against img2pdf and against copying the file with cp,
# all on the same file in the same run; best of RUNS for each.
#   bench/jpeg_bench.sh [BUILD_DIR] [RUNS]
# BUILD_DIR is an optimised build (default build-release); it is configured and built when
# the tool or the library is missing.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
runs=${2:-5}
. "$here/bench/bench_setup.sh"
bench_setup "$build" jpeg_convert
tool=$build/tests/jpeg_convert

/usr/bin/convert -size 6000x4000 -seed 3 plasma:fractal -quality 90 "$work/big.JPG"

best() { # command... ; prints the best wall-clock seconds of $runs runs
  best_time=
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc -l)" = 1 ]; then best_time=$t; fi
    i=$((i + 1))
  done
  echo "$best_time"
}

# Every tool is timed the same way: one whole process per run (start, dlopen, conversion, exit).
vorlenta=$(best "$tool" "$library" "$work/big.JPG" "$work/vorlenta.pdf" 1)
in_process=$("$tool" "$library" "$work/big.JPG" "$work/vorlenta.pdf" "$runs")
img2pdf_time=$(best img2pdf -o "$work/img2pdf.pdf" "$work/big.JPG")
cp_time=$(best cp "$work/big.JPG" "$work/copy.JPG")
qpdf --check "$work/vorlenta.pdf" >/dev/null

size=$(stat -c %s "$work/big.JPG")
printf 'JPEG 6000 x 4000, %d bytes; best of %d runs\n' "$size" "$runs"
printf 'Vorlenta %.4f s (the call alone %.4f s), img2pdf %.4f s, cp %.4f s\n' "$vorlenta" "$in_process" "$img2pdf_time" "$cp_time"
printf 'Vorlenta/img2pdf %.2f\n' "$(echo "$vorlenta / $img2pdf_time" | bc -l)"
printf 'Vorlenta/cp %.2f\n' "$(echo "$vorlenta / $cp_time" | bc -l)"
