#!/usr/bin/env bash
# A program built in the tree finds libkestrane.so through $ORIGIN, not through the absolute
# path of the build folder, so the build folder can be moved.
# Usage: runpath_test.sh PROGRAM BUILD_DIR
set -euo pipefail
program=$1 build=$2
dynamic=$(readelf -d "$program")
paths=$(sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]/\2/p' <<<"$dynamic")
grep -q "Shared library: \[libkestrane.so" <<<"$dynamic" || { echo "FAIL: $program does not link libkestrane.so" >&2; exit 1; }
case ":$paths:" in
  *'$ORIGIN'*) ;;
  *) echo "FAIL: no \$ORIGIN in the run path of $program: '$paths'" >&2; exit 1 ;;
esac
build_real=$(cd "$build" && pwd -P)
if grep -qF -e "$build" -e "$build_real" <<<"$paths"; then
  echo "FAIL: the run path of $program names the build folder: '$paths'" >&2
  exit 1
fi
echo "run path: $paths"
