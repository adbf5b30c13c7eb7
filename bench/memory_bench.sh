#!/bin/sh
# Peak resident memory of one conversion per format, over the size of the decoded picture
# (width x height x 3 bytes), at SIZE x SIZE pixels (default 8000). The pictures are made here:
# bench/make_picture.py writes the pixels (a pattern of 216 colours) as PPM, as an 8-bit
# run-length BMP or as an uncompressed 24-bit BMP, and netpbm encodes them (pnmtopng,
# pamtotiff -lzw, ppmtogif, pnmtojpeg).
# TIFF-page-1 draws the LZW file (16-row strips) through the GDI+ module, which decodes a strip
# at a time as the 64-row bands are drawn and compressed; TIFF-strip-page-1 draws an LZW file
# of one strip, which the module reads a scanline at a time. EMF-pairs is not SIZE x SIZE: an EMF
# of 10,000 small bitmaps, each drawn as a 1-bit mask and a 24-bit picture (20,000 small
# compressed image streams).
# Every conversion runs in a process of its own through the library loaded with dlopen (tool
# convert_measure, which reads its peak with getrusage).
#   bench/memory_bench.sh [BUILD_DIR] [SIZE] [COMPRESS] [ROW...]
# BUILD_DIR is an optimised build (default build-release); it is configured and built when
# the tool or the library is missing. COMPRESS is the Compress argument (default 0). ROW names
# the rows to run (default all): PNG TIFF-LZW TIFF-page-1 TIFF-strip-page-1 GIF BMP-RLE8 BMP-24
# JPEG EMF-pairs.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
size=${2:-8000}
compress=${3:-0}
[ $# -gt 3 ] && shift 3 || set --
rows=${*:-PNG TIFF-LZW TIFF-page-1 TIFF-strip-page-1 GIF BMP-RLE8 BMP-24 JPEG EMF-pairs}
. "$here/bench/bench_setup.sh"
bench_setup "$build" convert_measure
tool=$build/tests/convert_measure

wants() { case " $rows " in *" $1 "*) return 0 ;; esac; return 1; }
picture() { python3 "$here/bench/make_picture.py" "$1" "$size" "$size"; }

if wants PNG || wants TIFF-LZW || wants TIFF-page-1 || wants TIFF-strip-page-1 || wants GIF || wants JPEG; then
  picture ppm >"$work/p.ppm"
  wants PNG && pnmtopng -force <"$work/p.ppm" >"$work/p.PNG" 2>/dev/null
  if wants TIFF-LZW || wants TIFF-page-1; then
    pamtotiff -truecolor -lzw -rowsperstrip 16 <"$work/p.ppm" >"$work/p.TIF" 2>/dev/null
  fi
  wants TIFF-strip-page-1 && pamtotiff -truecolor -lzw -rowsperstrip "$size" <"$work/p.ppm" >"$work/strip.TIF" 2>/dev/null
  wants GIF && ppmtogif <"$work/p.ppm" >"$work/p.GIF" 2>/dev/null
  wants JPEG && pnmtojpeg -quality 90 <"$work/p.ppm" >"$work/p.JPG" 2>/dev/null
  rm "$work/p.ppm"
fi
wants BMP-RLE8 && picture bmprle >"$work/p.BMP"
wants BMP-24 && picture bmp24 >"$work/p24.BMP"
wants EMF-pairs && python3 "$here/bench/make_picture.py" emfpairs 100 100 >"$work/pairs.EMF"

picture=$(echo "$size * $size * 3 / 1048576" | bc -l)
printf '%s x %s pixels, decoded picture %.1f MB, Compress %s\n' "$size" "$size" "$picture" "$compress"
printf '%-18s %10s %9s %10s %8s\n' format "peak MB" "peak/pic" "output MB" seconds
for row in "PNG p.PNG 0" "TIFF-LZW p.TIF 0" "TIFF-page-1 p.TIF -1" "TIFF-strip-page-1 strip.TIF -1" "GIF p.GIF 0" \
  "BMP-RLE8 p.BMP 0" "BMP-24 p24.BMP 0" "JPEG p.JPG 0" "EMF-pairs pairs.EMF 0"; do
  set -- $row
  wants "$1" || continue
  result=$("$tool" "$library" "$work/$2" "$work/out.pdf" "$3" "$compress")
  set -- "$1" $result
  output=$(stat -c %s "$work/out.pdf")
  printf '%-18s %10.1f %9.2f %10.1f %8.2f\n' "$1" "$(echo "$3 / 1024" | bc -l)" \
    "$(echo "$3 / 1024 / $picture" | bc -l)" "$(echo "$output / 1048576" | bc -l)" "$2"
  rm -f "$work/out.pdf"
done
