#!/bin/sh
# Peak resident memory of one conversion per format, over the size of the decoded picture
# (width x height x 3 bytes), at SIZE x SIZE pixels (default 8000). The pictures are made here:
# bench/make_picture.py writes the pixels (a pattern of 216 colours) as PPM, or as an 8-bit
# run-length BMP, and netpbm encodes them (pnmtopng, pamtotiff -lzw, ppmtogif, pnmtojpeg).
# TIFF-page-1 draws the LZW file (16-row strips) through the GDI+ module, which decodes a strip
# at a time as the 64-row bands are drawn and compressed.
# Every conversion runs in a process of its own through the library loaded with dlopen (tool
# convert_measure, which reads its peak with getrusage).
#   bench/memory_bench.sh [BUILD_DIR] [SIZE] [COMPRESS]
# BUILD_DIR is an optimised build (default build-release); it is configured and built when
# the tool or the library is missing. COMPRESS is the Compress argument (default 0).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
size=${2:-8000}
compress=${3:-0}
. "$here/bench/bench_setup.sh"
bench_setup "$build" convert_measure
tool=$build/tests/convert_measure

python3 "$here/bench/make_picture.py" ppm "$size" "$size" >"$work/p.ppm"
python3 "$here/bench/make_picture.py" bmprle "$size" "$size" >"$work/p.BMP"
pnmtopng -force <"$work/p.ppm" >"$work/p.PNG" 2>/dev/null
pamtotiff -truecolor -lzw -rowsperstrip 16 <"$work/p.ppm" >"$work/p.TIF" 2>/dev/null
ppmtogif <"$work/p.ppm" >"$work/p.GIF" 2>/dev/null
pnmtojpeg -quality 90 <"$work/p.ppm" >"$work/p.JPG" 2>/dev/null
rm "$work/p.ppm"

picture=$(echo "$size * $size * 3 / 1048576" | bc -l)
printf '%s x %s pixels, decoded picture %.1f MB, Compress %s\n' "$size" "$size" "$picture" "$compress"
printf '%-12s %10s %9s %10s %8s\n' format "peak MB" "peak/pic" "output MB" seconds
for row in "PNG p.PNG 0" "TIFF-LZW p.TIF 0" "TIFF-page-1 p.TIF -1" "GIF p.GIF 0" "BMP-RLE8 p.BMP 0" "JPEG p.JPG 0"; do
  set -- $row
  result=$("$tool" "$library" "$work/$2" "$work/out.pdf" "$3" "$compress")
  set -- "$1" $result
  output=$(stat -c %s "$work/out.pdf")
  printf '%-12s %10.1f %9.2f %10.1f %8.2f\n' "$1" "$(echo "$3 / 1024" | bc -l)" \
    "$(echo "$3 / 1024 / $picture" | bc -l)" "$(echo "$output / 1048576" | bc -l)" "$2"
  rm -f "$work/out.pdf"
done
