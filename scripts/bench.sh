#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="$root/build/bench"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_TESTS=OFF -DTOVAN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench_*; do [ -x "$b" ] && "$b"; done
