#!/usr/bin/env bash
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
#
# Builds the libFuzzer targets of fuzz/ with clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build/fuzz and runs them one after another. SECONDS is
# the time IN ALL, shared evenly by the targets run: every target named (all of them when
# none is named, e.g. BigIntegerFuzzer). Each target first replays its corpus,
# fuzz/corpus/TARGET/ (the seeds and every crash once found), then fuzzes for its share.
# New inputs go to build/fuzz/corpus/TARGET/, never into the repository; a crash is
# written to build/fuzz/crashes/ and makes the script fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
seconds="$1"
shift

bash scripts/install-deps.sh

build="${TOVAN_FUZZ_BUILD:-$root/build/fuzz}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DTOVAN_FUZZ=ON \
  -DTOVAN_TESTS=OFF -DTOVAN_BENCH=OFF -DTOVAN_PCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzzers/*Fuzzer; do targets+=("$(basename "$f")"); done
fi
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

# Longer inputs only where the format needs them (pictures, certificates, feeds, and a TLS record
# of 16 384 bytes with its 5-byte header, and a little past it).
max_len() {
  case "$1" in
    ImageCodecFuzzer|LXPublicKeyPinningFuzzer|NSXmlParserFuzzer) echo 16384 ;;
    HelloRecordFuzzer) echo 16400 ;;
    *) echo 4096 ;;
  esac
}

# The targets sit in fuzzers/, not beside the resources the build links next to its programs.
export TOVAN_RESOURCES="${TOVAN_RESOURCES:-$root/resources}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/crashes" "$build/logs"
failed=()
for t in "${targets[@]}"; do
  exe="$build/fuzzers/$t"
  if [ ! -x "$exe" ]; then
    echo "fuzz: no target $t" >&2
    failed+=("$t")
    continue
  fi
  work="$build/corpus/$t"
  mkdir -p "$work" "$root/fuzz/corpus/$t"
  log="$build/logs/$t.log"
  if "$exe" "$work" "$root/fuzz/corpus/$t" -max_total_time="$share" -max_len="$(max_len "$t")" \
      -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" >"$log" 2>&1; then
    echo "fuzz: $t clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz: $t FAILED; the input is in $build/crashes/, the log in $log" >&2
    tail -n 40 "$log" >&2
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in ${failed[*]}" >&2
  exit 1
fi
