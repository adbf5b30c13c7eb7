#!/usr/bin/env bash
# Release build of the library, the test program and the tools into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTRANE_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
