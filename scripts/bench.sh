#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them: all, or only those named
# (`scripts/bench.sh login database` runs bench_login and bench_database).
# Each prints "<name> ratio: X (lowest L, highest H of N)": the median of ours over the median
# of its floor, and the spread of the repetitions, which run interleaved.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="$root/build/bench"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_TESTS=OFF -DTOVAN_BENCH=ON >/dev/null

programs=()
for name in "$@"; do
  name="${name#bench_}"
  if [ ! -f "bench/bench_$name.cpp" ]; then
    echo "bench.sh: no benchmark named '$name' (have: $(cd bench && ls bench_*.cpp | sed 's/^bench_//; s/\.cpp$//' | tr '\n' ' '))" >&2
    exit 2
  fi
  programs+=("bench_$name")
done
if [ ${#programs[@]} -eq 0 ]; then
  for src in bench/bench_*.cpp; do programs+=("$(basename "$src" .cpp)"); done
fi

cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"
status=0
for p in "${programs[@]}"; do "$build/$p" || status=1; done
exit $status
