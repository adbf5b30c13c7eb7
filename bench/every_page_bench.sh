#!/bin/sh
# Every-page conversion (TiffPage 99999) of TIFF files of 1,000 and 9,000 small LZW pages (made
# here by ImageMagick), through the library loaded with dlopen (tool convert_measure); prints
# the seconds of each call (median of seven), the peak memory and the ratio of the two times,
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

# Seven rounds, each converting both files one after the other, so that both sizes meet the same
# moments of the machine's other work; each size's time is the median of its seven. (The best
# of a few 0.02-second runs is luckier than the best of 0.2-second runs, which skews the ratio.)
rounds=7
for round in $(seq $rounds); do
  for pages in 1000 9000; do
    "$tool" "$library" "$work/pages$pages.tif" "$work/pages$pages.pdf" 99999 >>"$work/times$pages"
  done
done

for pages in 1000 9000; do
  qpdf --check "$work/pages$pages.pdf" >/dev/null
  counted=$(qpdf --show-npages "$work/pages$pages.pdf")
  [ "$counted" = "$pages" ] || { echo "the PDF of $pages pages has $counted"; exit 1; }
  set -- $(sort -n "$work/times$pages" | sed -n "$(( (rounds + 1) / 2 ))p")
  best=$(sort -n "$work/times$pages" | head -n 1 | cut -d' ' -f1)
  printf '%5d pages: %8.4f s (median of %d; best %.4f s), peak %6.1f MB\n' "$pages" "$1" "$rounds" "$best" \
    "$(echo "$2 / 1024" | bc -l)"
  eval "seconds$pages=$1"
done
printf '9000 pages / 1000 pages: %.2f\n' "$(echo "$seconds9000 / $seconds1000" | bc -l)"
