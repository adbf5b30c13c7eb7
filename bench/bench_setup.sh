# Sourced (POSIX sh) by the benchmark scripts, which set `here` to the source root first:
# `bench_setup BUILD_DIR TARGET...` configures and builds the
# optimised build BUILD_DIR when one of the tools TARGET (programs in BUILD_DIR/tests) or the
# library is missing, then sets `build` (absolute: the library finds its GDI+ module beside
# itself, so it is loaded by an absolute path), `library` and `work` (a temporary folder removed
# on exit).
bench_setup() {
  local target missing=
  build=$1
  shift
  for target in "$@"; do [ -x "$build/tests/$target" ] || missing=1; done
  [ -f "$build/libkestrane.so" ] || missing=1
  if [ -n "$missing" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRANE_TESTAPP=OFF >/dev/null
    cmake --build "$build" -j3 --target "$@" kestrane >/dev/null
  fi
  build=$(cd "$build" && pwd)
  library=$build/libkestrane.so
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}
