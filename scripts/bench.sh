#!/usr/bin/env bash
# Builds the benchmarks optimised and runs them: all, or only those named
# (`scripts/bench.sh login database` runs bench_login and bench_database).
# Each prints "<name> ratio: X (lowest L, highest H of N)": the median of ours over the median
# of its floor, and the spread of the repetitions, which run interleaved.
# With --markdown each program's output is also kept in build/bench/results/<time>/ with the date, the
# machine and its load, and docs/performance.md is written from it (scripts/bench-table.sh); the
# rows of benchmarks not run keep their last figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="$root/build/bench"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAN_TESTS=OFF -DTOVAN_BENCH=ON >/dev/null

markdown=0
names=()
for arg in "$@"; do
  if [ "$arg" = "--markdown" ]; then markdown=1; else names+=("$arg"); fi
done

programs=()
for name in ${names[@]+"${names[@]}"}; do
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
results="$build/results/$(date -u +%Y%m%d-%H%M%S)"
if [ $markdown -eq 1 ]; then mkdir -p "$results"; fi
for p in "${programs[@]}"; do
  if [ $markdown -eq 0 ]; then
    "$build/$p" || status=1
    continue
  fi
  cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
  {
    echo "# date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "# machine: $(nproc) cores, ${cpu:-unknown CPU}"
    echo "# load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  } >"$results/$p.txt.new"
  "$build/$p" 2>&1 | tee -a "$results/$p.txt.new" || status=1
  mv "$results/$p.txt.new" "$results/$p.txt"
done
if [ $markdown -eq 1 ]; then bash scripts/bench-table.sh "$results"; fi
exit $status
