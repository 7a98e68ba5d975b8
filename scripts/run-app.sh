#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and starts it.
# Arguments are handed to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="$root/build/release"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_TESTS=OFF -DTOVAN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tovan_app tovan-service
exec "$build/tovan" "$@"
