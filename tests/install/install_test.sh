#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as a program outside the project would:
# a C program built with pkg-config flags and a CMake project that calls find_package(Kestrane)
# both convert a JPEG (made here by ImageMagick) and a TIFF page drawn by the GDI+ module, which
# the library finds in its own folder through the SONAME link.
#
# Usage: install_test.sh BUILD_DIR LIBDIR VERSION SOVERSION [EXTRA_C_FLAGS]
#   LIBDIR is the library folder relative to the prefix; EXTRA_C_FLAGS are given to the C
#   compiler and linker (the sanitizer flags when the library is built with them).
set -euo pipefail
build=$1 libdir=$2 version=$3 soversion=$4 extra_flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
lib=$prefix/$libdir
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The files in place, the version chain and the SONAME.
for f in "$lib/libkestrane.so.$version" "$lib/libkestrane_gdiplus.so" "$prefix/include/kestrane.h" \
         "$lib/pkgconfig/kestrane.pc" "$lib/cmake/Kestrane/KestraneConfig.cmake" \
         "$lib/cmake/Kestrane/KestraneConfigVersion.cmake" "$lib/cmake/Kestrane/KestraneTargets.cmake"; do
  [ -f "$f" ] || fail "not installed: ${f#$prefix/}"
done
# The test program, when built, with kestrane.txt beside it; it finds the installed library.
if [ -x "$build/testapp/H_Kestrane" ]; then
  for f in "$prefix/bin/H_Kestrane" "$prefix/bin/kestrane.txt"; do
    [ -f "$f" ] || fail "not installed: ${f#$prefix/}"
  done
  cmp -s "$here/../../testapp/kestrane.txt" "$prefix/bin/kestrane.txt" || fail "kestrane.txt differs from the source"
  found=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/H_Kestrane" | sed -n "s/^\s*libkestrane\.so\.$soversion => \(\S*\) .*/\1/p")
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$lib/libkestrane.so.$soversion")" ] ||
    fail "H_Kestrane does not find the installed library"
fi
[ "$(readlink "$lib/libkestrane.so")" = "libkestrane.so.$soversion" ] || fail "libkestrane.so does not name the SONAME link"
[ "$(readlink "$lib/libkestrane.so.$soversion")" = "libkestrane.so.$version" ] || fail "the SONAME link does not name the library"
readelf -d "$lib/libkestrane.so.$version" | grep -q "Library soname: \[libkestrane.so.$soversion\]" || fail "SONAME"

convert -size 48x32 gradient:red-blue "$work/photo.jpg"
convert -size 24x16 xc:green -compress none "$work/page.tif"

# The colour in the middle of the one image of a PDF, as hexadecimal RGB.
image_colour() {
  rm -f "$work"/extracted-*
  pdfimages -png "$1" "$work/extracted"
  convert "$work/extracted-000.png" -format '%[hex:p{12,8}]' info:
}

# Converts with one consumer program: the JPEG, then the TIFF through the GDI+ module (page -1),
# which draws the green page (without the module the page stays white).
check_program() {
  local program=$1 name
  name=$(basename "$program")
  readelf -d "$program" | grep -q "Shared library: \[libkestrane.so.$soversion\]" || fail "$name does not need the SONAME"
  [ "$("$program" "$work/photo.jpg" "$work/$name-photo.pdf")" = 1 ] || fail "$name: JPEG conversion"
  qpdf --check "$work/$name-photo.pdf" >/dev/null || fail "$name: qpdf --check of the JPEG's PDF"
  [ "$("$program" "$work/page.tif" "$work/$name-page.pdf" -1)" = 1 ] || fail "$name: TIFF page drawn by the GDI+ module"
  qpdf --check "$work/$name-page.pdf" >/dev/null || fail "$name: qpdf --check of the TIFF's PDF"
  [ "$(image_colour "$work/$name-page.pdf")" = 008000 ] || fail "$name: the GDI+ module did not draw the page"
}

# pkg-config.
export PKG_CONFIG_PATH=$lib/pkgconfig
[ "$(pkg-config --modversion kestrane)" = "$version" ] || fail "pkg-config version"
# shellcheck disable=SC2046,SC2086
cc $extra_flags -o "$work/convert_image" "$here/convert_image.c" $(pkg-config --cflags --libs kestrane) \
  -Wl,-rpath,"$(pkg-config --variable=libdir kestrane)"
check_program "$work/convert_image"

# Without the module beside the library the page stays white: the check above did use the
# installed module.
mv "$lib/libkestrane_gdiplus.so" "$work/"
"$work/convert_image" "$work/page.tif" "$work/nomodule.pdf" -1 >/dev/null
[ "$(image_colour "$work/nomodule.pdf")" = FFFFFF ] || fail "page -1 drawn without the module"
mv "$work/libkestrane_gdiplus.so" "$lib/"

# CMake package.
cmake -S "$here/cmake_consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >/dev/null
cmake --build "$work/consumer" >/dev/null
check_program "$work/consumer/convert_image"
echo "installed library used through pkg-config and find_package(Kestrane)"
