#!/usr/bin/env bash
# scripts/sign-sums with a throwaway key made for the test in a GNUPGHOME
# of its own: gpg --verify accepts the signature for the SHA256SUMS signed
# and refuses it for one changed after; an unknown key fails and leaves no
# SHA256SUMS.asc. Needs gpg (skipped without it).
#   tests/release/sign_sums_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v gpg >/dev/null || { echo "gpg is missing: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/bmlevel-signing-XXXXXX")
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
trap 'gpgconf --kill gpg-agent >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

gpg --batch --quiet --passphrase '' --quick-gen-key 'test <t@example.invalid>' default default never 2>/dev/null
dist="$work/dist with space"
mkdir -p "$dist"
printf 'x\n' >"$dist/file"
(cd "$dist" && sha256sum file >SHA256SUMS)

"$source_dir/scripts/sign-sums" "$dist" t@example.invalid >/dev/null 2>&1 || fail "signing failed"
head -n 1 "$dist/SHA256SUMS.asc" | grep -qx -- '-----BEGIN PGP SIGNATURE-----' || fail "not ASCII-armoured"
gpg --batch --verify "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2>/dev/null || fail "the signature does not verify"

printf '%s\n' "0000000000000000000000000000000000000000000000000000000000000000  file" >>"$dist/SHA256SUMS"
if gpg --batch --verify "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2>/dev/null; then
  fail "a changed SHA256SUMS verifies"
fi

rm "$dist/SHA256SUMS.asc"
if "$source_dir/scripts/sign-sums" "$dist" nobody@example.invalid >/dev/null 2>&1; then fail "an unknown key signed"; fi
[ ! -e "$dist/SHA256SUMS.asc" ] || fail "an unknown key left a SHA256SUMS.asc"
echo "signing: verified with the key, refused for changed sums, an unknown key refused"
