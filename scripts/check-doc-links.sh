#!/usr/bin/env bash
# Checks that every relative link in README.md and docs/*.md leads to a file that exists and,
# where it names a heading ("file.md#heading"), to a heading of that file. Prints each broken
# link as FILE: TARGET and exits 1 when there is one. Run by CTest (DocLinks) and by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# The anchors of a Markdown file's headings, as the repository's web view makes them: lower
# case, punctuation but hyphens and underscores dropped, blanks as hyphens.
anchors() {
  grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr '[:upper:]' '[:lower:]' |
    sed -E 's/[^[:alnum:] _-]//g; s/ /-/g'
}

# Each file's anchors, made once.
declare -A known=()
has_anchor() {
  [ -n "${known[$1]+set}" ] || known[$1]="$(anchors "$1")"
  grep -qxF "$2" <<<"${known[$1]}"
}

broken=0
for doc in README.md docs/*.md; do
  [ -f "$doc" ] || continue
  dir="$(dirname "$doc")"
  # Link targets outside code spans: the text between "](" and ")".
  while IFS= read -r target; do
    case "$target" in
      http://* | https://* | mailto:*) continue ;;
    esac
    path="${target%%#*}"
    anchor=""
    [ "$path" != "$target" ] && anchor="${target#*#}"
    if [ -z "$path" ]; then file="$doc"; else file="$dir/$path"; fi
    if [ ! -e "$file" ]; then
      echo "$doc: $target (no such file)"
      broken=1
    elif [ -n "$anchor" ] && ! has_anchor "$file" "$anchor"; then
      echo "$doc: $target (no such heading)"
      broken=1
    fi
  done < <(sed -E 's/`[^`]*`//g' "$doc" | grep -oE '\]\([^) ]+\)' | sed -E 's/^\]\(//; s/\)$//')
done
exit $broken
