#!/usr/bin/env bash
# Installs what is missing, builds every test program with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

build="${TOVAN_TEST_BUILD:-$root/build/test}"
jobs="$(nproc)"
# Lets a fresh clone in another folder reuse the compiler cache of earlier builds.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVAN_SANITIZE=ON -DTOVAN_BENCH=OFF -DTOVAN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300

