#!/bin/sh
# Every-page conversion (TiffPage 99999) of TIFF files of 1,000 and 9,000 small LZW pages (made
# here by ImageMagick), through the library loaded with dlopen (tool convert_measure); prints
# the seconds of each call (best of five), the peak memory and the ratio of the two times,
# which stays below 10 when the cost per page does not grow with the page count.
#   bench/every_page_bench.sh [BUILD_DIR]
# BUILD_DIR is an optimised build (default build-release); it is configured and built when
# the tool or the library is missing.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
. "$here/bench/bench_setup.sh"
bench_setup "$build" convert_measure
tool=$build/tests/convert_measure

for pages in 1000 9000; do
  /usr/bin/convert -size 16x16 xc:red -depth 8 -duplicate $((pages - 1)) -compress lzw "$work/pages$pages.tif"
done

for pages in 1000 9000; do
  # Best of five runs: the machine's other work only ever adds time.
  best=
  for run in 1 2 3 4 5; do
    set -- $("$tool" "$library" "$work/pages$pages.tif" "$work/pages$pages.pdf" 99999)
    if [ -z "$best" ] || [ "$(echo "$1 < $best" | bc -l)" = 1 ]; then best=$1; peak=$2; fi
  done
  set -- "$best" "$peak"
  qpdf --check "$work/pages$pages.pdf" >/dev/null
  counted=$(qpdf --show-npages "$work/pages$pages.pdf")
  [ "$counted" = "$pages" ] || { echo "the PDF of $pages pages has $counted"; exit 1; }
  printf '%5d pages: %8.3f s, peak %6.1f MB\n' "$pages" "$1" "$(echo "$2 / 1024" | bc -l)"
  eval "seconds$pages=$1"
done
printf '9000 pages / 1000 pages: %.2f\n' "$(echo "$seconds9000 / $seconds1000" | bc -l)"
