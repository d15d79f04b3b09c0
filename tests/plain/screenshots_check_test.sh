#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# qox1-screenshots --check passes on the pictures it has just written and
# fails, naming the picture, on one changed by a byte or missing.
set -u
tool=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/qox1-pictures.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" "$dir" || fail "the pictures could not be written"
mapfile -t pictures < <(ls "$dir"/*.svg)
[ "${#pictures[@]}" -gt 0 ] || fail "no pictures were written"
"$tool" --check "$dir" || fail "--check refused the pictures just written"

first=${pictures[0]}
sed -i '0,/<rect/s//<rect data-changed="1"/' "$first"
if out=$("$tool" --check "$dir" 2>&1); then fail "--check passed a changed $first"; fi
grep -qF "$first: not what the program draws now" <<<"$out" || fail "--check said: $out"

"$tool" "$dir"
rm "$first"
if out=$("$tool" --check "$dir" 2>&1); then fail "--check passed with $first missing"; fi
grep -qF "$first" <<<"$out" || fail "--check said: $out"
echo "ok: --check catches a changed and a missing picture"
