#!/usr/bin/env bash
# scripts/source-files: in a git checkout the files git tracks and nothing
# else (not node_modules, not an editor's file, not a build folder), a name
# with spaces and a quote whole; in an unpacked tarball the files its
# MANIFEST lists; neither: an error. Needs git (skipped without it).
#   tests/release/source_files_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v git >/dev/null || { echo "git is missing: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/bmlevel source files XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
listed() { "$source_dir/scripts/source-files" "$1" | tr '\0' '\n'; }

repo="$work/it's a clone"
mkdir -p "$repo/src" "$repo/tests/web/node_modules/pkg" "$repo/build"
printf 'a\n' >"$repo/src/main.cpp"
printf 'b\n' >"$repo/src/with space's.cpp"
printf 'c\n' >"$repo/README.md"
printf 'd\n' >"$repo/gone.txt"
git -C "$repo" init -q
git -C "$repo" add src README.md gone.txt
git -C "$repo" -c user.name=t -c user.email=t@example.invalid commit -q -m files
printf 'x\n' >"$repo/src/main.cpp~"
printf 'x\n' >"$repo/tests/web/node_modules/pkg/index.js"
printf 'x\n' >"$repo/build/bmlevel"
printf 'x\n' >"$repo/untracked.cpp"
rm "$repo/gone.txt"
expected=$(printf '%s\n' README.md src/main.cpp "src/with space's.cpp")
[ "$(listed "$repo")" = "$expected" ] || fail "in git: $(listed "$repo")"

# The tarball: no git, MANIFEST names the files; the others stay out.
tarball="$work/unpacked"
mkdir -p "$tarball"
cp -r "$repo/." "$tarball/"
rm -rf "$tarball/.git"
printf '%s\n' MANIFEST README.md "src/with space's.cpp" src/main.cpp >"$tarball/MANIFEST"
expected=$(printf '%s\n' MANIFEST README.md src/main.cpp "src/with space's.cpp")
[ "$(listed "$tarball")" = "$expected" ] || fail "from MANIFEST: $(listed "$tarball")"

# A tarball inside another checkout is still the tarball.
mv "$tarball" "$repo/unpacked"
[ "$(listed "$repo/unpacked")" = "$expected" ] || fail "inside a checkout: $(listed "$repo/unpacked")"

# A file MANIFEST lists that is missing, or no MANIFEST at all: refused.
rm "$repo/unpacked/README.md"
if "$source_dir/scripts/source-files" "$repo/unpacked" >/dev/null 2>&1; then fail "a listed file missing went unnoticed"; fi
rm "$repo/unpacked/MANIFEST"
if "$source_dir/scripts/source-files" "$repo/unpacked" >/dev/null 2>&1; then fail "no MANIFEST went unnoticed"; fi
echo "source files: as git tracks them, or as MANIFEST lists them"
