#!/usr/bin/env bash
# Writes docs/performance.md from the benchmarks' output: one row for every ratio a benchmark
# printed ("<label> ratio: X (lowest L, highest H of N)"), with the date, the machine and its
# load when it ran, and the other figures each printed beside its ratios. `scripts/bench.sh
# --markdown` runs the benchmarks and calls this; it is the only writer of that page.
#
#   scripts/bench-table.sh RESULTS-FOLDER
#
# RESULTS-FOLDER holds one bench_NAME.txt a program, as bench.sh writes them: three header lines
# ("# date: ...", "# machine: ...", "# load average: ...") and then what the program printed.
# A benchmark with no file there keeps its rows and figures from the page as it stands, so that a
# run of a few benchmarks replaces their figures and leaves the others' as they were measured.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
results="${1:?usage: scripts/bench-table.sh RESULTS-FOLDER}"
page="$root/docs/performance.md"
old="$(mktemp)"
new="$(mktemp)"
trap 'rm -f "$old" "$new"' EXIT
if [ -f "$page" ]; then cp "$page" "$old"; fi

# What a benchmark measures: its source's opening comment up to its floor (", beside ...") or
# the end of its first sentence; a long one up to its first colon.
describe() {
  local text
  text="$(sed -n '/^\/\//!q; s|^// \{0,1\}||p' "$1" | tr '\n' ' ' |
    sed -E 's/  +/ /g; s/,? beside .*//; s/\. .*//; s/[ .]*$//')"
  if [ ${#text} -gt 300 ]; then text="${text%%:*}"; fi
  printf '%s' "$text"
}

# The lines of one program's output that are figures of its own: not its ratios, not Google
# Benchmark's table or context, not the header.
figures_of() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -vE ' ratio: [0-9]|: no ratio: |^Running |^tovan: |^#|^BM_|^-+$|^Benchmark |^Run on |^CPU Caches|^  L[0-9]|^Load Average|^\*\*\*|^[0-9]{4}-[0-9]{2}-[0-9]{2}T|^[[:space:]]*$' || true
}

header_of() { sed -n "s/^# $2: //p" "$1" | head -n 1; }

# The rows and figures of one program on the page as it stands.
old_rows() { grep -F "| \`$1\` |" "$old" || true; }
old_figures() {
  awk -v start="<!-- figures $1 -->" -v end="<!-- end figures $1 -->" \
    '$0 == end { on = 0 } on { print } $0 == start { on = 1 }' "$old"
}

programs=()
for src in "$root"/bench/bench_*.cpp; do programs+=("$(basename "$src" .cpp)"); done

{
  echo "# Performance"
  echo
  echo "<!-- Written by scripts/bench.sh --markdown (scripts/bench-table.sh) from the benchmarks' output. Do not edit by hand: run the benchmarks again. -->"
  echo
  echo "Each benchmark measures ours beside a floor in the same run, the repetitions of the two"
  echo "interleaved: the ratio is the median of ours over the median of its floor (1.00: as fast as"
  echo "the floor), with the lowest and the highest ratio of the repetitions. The table is written"
  echo "by \`bash scripts/bench.sh --markdown\` (all benchmarks) or \`bash scripts/bench.sh --markdown"
  echo "login database\` (those named, the others' rows kept as they were measured); a figure here is"
  echo "the last one measured, with the machine and the day it was measured on. What each benchmark"
  echo "does and what its floor is stands at the top of its source, \`bench/bench_NAME.cpp\`; the"
  echo "development guide says how to run them ([development.md](development.md#benchmarks))."
  echo
  echo "| benchmark | ratio | median | lowest | highest | runs | measured on |"
  echo "|---|---|---|---|---|---|---|"
  for p in "${programs[@]}"; do
    file="$results/$p.txt"
    if [ -f "$file" ]; then
      when="$(header_of "$file" date), $(header_of "$file" machine), load average $(header_of "$file" 'load average')"
      esc="$(printf '%s' "$when" | sed 's/[&/]/\\&/g')"
      rows="$(sed 's/\x1b\[[0-9;]*m//g' "$file" |
        sed -nE "s/^(.*) ratio: ([0-9.]+) \\(lowest ([0-9.]+), highest ([0-9.]+) of ([0-9]+)\\).*/| \`$p\` | \\1 | \\2 | \\3 | \\4 | \\5 | $esc |/p")"
      missing="$(sed 's/\x1b\[[0-9;]*m//g' "$file" |
        sed -nE "s/^(.*): no ratio: (.*)/| \`$p\` | \\1 | no ratio: \\2 | | | | $esc |/p")"
      if [ -n "$rows$missing" ]; then
        printf '%s\n' "$rows" "$missing" | sed '/^$/d'
      else
        echo "| \`$p\` | | no ratio printed (see its figures below) | | | | $when |"
      fi
    elif [ -n "$(old_rows "$p")" ]; then
      old_rows "$p"
    else
      echo "| \`$p\` | | not measured yet | | | | |"
    fi
  done
  echo
  echo "## What each benchmark measures"
  echo
  for p in "${programs[@]}"; do
    echo "- \`$p\`: $(describe "$root/bench/$p.cpp")."
  done
  echo
  echo "## Other figures the benchmarks printed"
  echo
  echo "Beside its ratios a benchmark may print figures of its own (the slowest answer under a load,"
  echo "the peak memory); they stand here as its last run printed them."
  for p in "${programs[@]}"; do
    file="$results/$p.txt"
    if [ -f "$file" ]; then
      body="$(figures_of "$file")"
      [ -n "$body" ] && body="Measured $(header_of "$file" date), $(header_of "$file" machine), load average $(header_of "$file" 'load average'):"$'\n\n```\n'"$body"$'\n```'
    else
      body="$(old_figures "$p")"
    fi
    [ -z "$body" ] && continue
    echo
    echo "### \`$p\`"
    echo
    echo "<!-- figures $p -->"
    printf '%s\n' "$body"
    echo "<!-- end figures $p -->"
  done
} >"$new"

mkdir -p "$root/docs"
mv "$new" "$page"
trap 'rm -f "$old"' EXIT
echo "bench-table.sh: wrote $page"
