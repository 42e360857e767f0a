#!/usr/bin/env bash
# scripts/check-version on these sources passes; on a copy whose NEWS.md
# lacks the version's section, whose newest section is another version's,
# whose debian/changelog entry is another version, or is dated another day,
# it fails and says what is wrong.
#   tests/release/check_version_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
check="$source_dir/scripts/check-version"
fail() { echo "FAIL: $*" >&2; exit 1; }
"$check" "$source_dir" || fail "these sources' version is not ready"

work=$(mktemp -d "${TMPDIR:-/tmp}/bmlevel-version-XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^project(bmlevel VERSION \([^ )]*\).*/\1/p' "$source_dir/CMakeLists.txt")
# Each case: a sed edit of one file, and the words the refusal must hold.
cases=(
  "NEWS.md|s/^## $version .*/## Older/|NEWS.md's first section"
  "NEWS.md|0,/^## /s/^## /## 9.9 (2030-01-01)\n\n## /|NEWS.md's first section is '9.9 (2030-01-01)'"
  "debian/changelog|1s/($version)/(9.9)/|first entry is version '9.9'"
  "debian/changelog|s/^\( -- .*>  \).*/\1Thu, 24 Dec 2026 00:00:00 +0000/|is dated 'Thu, 24 Dec 2026"
  "debian/changelog|s/00:00:00 +0000/17:00:00 +0000/|is dated"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file edit words <<<"$c"
  rm -rf "$work/tree"
  mkdir -p "$work/tree/debian"
  cp "$source_dir/CMakeLists.txt" "$source_dir/NEWS.md" "$work/tree/"
  cp "$source_dir/debian/changelog" "$work/tree/debian/"
  sed -i "$edit" "$work/tree/$file"
  cmp -s "$work/tree/$file" "$source_dir/$file" && fail "the edit '$edit' changed nothing"
  if out=$("$check" "$work/tree" 2>&1); then fail "$file edited by '$edit' passed"; fi
  case "$out" in
    *"$words"*) ;;
    *) fail "$file edited by '$edit': '$out' does not say '$words'" ;;
  esac
done
echo "version: ready, and each case of a missing section or entry refused"
