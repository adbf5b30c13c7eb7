#!/usr/bin/env bash
# Sets up the machine, builds, and starts H_Kestrane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/testapp/H_Kestrane "$@"
