#!/bin/sh
# Every-page conversion (TiffPage 99999) of TIFF files of 1,000 and 9,000 small LZW pages (made
# here by ImageMagick), through the library loaded with dlopen (tool convert_measure); prints
# the seconds of each call (median of seven), the peak memory and the ratio of the two times,
# which stays below 10 when the cost per page does not grow with the page count. Then 9,000
# pages of 2 x 2 pixels with Compress 0 and 1 (a compressed stream per page): the ratio of the
# two times and of the two peaks stays below 2 when a compressed stream costs little more than
# its bytes.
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

# 9,000 pages of 2 x 2 pixels, Compress 0 and 1, alternating as above.
/usr/bin/convert -size 2x2 xc:red -depth 8 -duplicate 8999 -compress lzw "$work/tiny.tif"
for round in $(seq $rounds); do
  for compress in 0 1; do
    "$tool" "$library" "$work/tiny.tif" "$work/tiny$compress.pdf" 99999 "$compress" >>"$work/tiny_times$compress"
  done
done
for compress in 0 1; do
  qpdf --check "$work/tiny$compress.pdf" >/dev/null
  set -- $(sort -n "$work/tiny_times$compress" | sed -n "$(( (rounds + 1) / 2 ))p")
  printf '9000 pages of 2 x 2, Compress %d: %8.4f s (median of %d), peak %6.1f MB, output %6.1f MB\n' "$compress" \
    "$1" "$rounds" "$(echo "$2 / 1024" | bc -l)" "$(echo "$(stat -c %s "$work/tiny$compress.pdf") / 1048576" | bc -l)"
  eval "tiny_seconds$compress=$1 tiny_peak$compress=$2"
done
printf 'Compress 1 / Compress 0: time %.2f, peak %.2f\n' "$(echo "$tiny_seconds1 / $tiny_seconds0" | bc -l)" \
  "$(echo "$tiny_peak1 / $tiny_peak0" | bc -l)"
