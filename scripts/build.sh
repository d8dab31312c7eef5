#!/usr/bin/env bash
# Sets up the machine and builds everything in build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sdk=$(bash "$root/scripts/setup.sh" | tail -n1)
jobs=$(nproc)
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DMORLUNE_SDK_DIR="$sdk" >/dev/null
cmake --build "$root/build/release" -j "$jobs"
