#!/usr/bin/env bash
# Head office's signing of an update program: writes the signed manifest
# "<program>.manifest" beside the program, which Tolvix (update programs
# UPD*.exe) and the back office's program update (CheckUpdateEXE) require
# before they start or install it.
#
#   scripts/sign-update.sh <private-key.pem> <program> <version> [<last valid day YYYY-MM-DD>]
#
# <version> is a whole number above every release of the program's family
# (its name without extension and release number: UPD_POS_12.exe and
# UPD_POS_13.exe are UPD_POS); a date-based number such as 2026121301 rises
# by itself. The last valid day is 28 days from today when not given: a store
# that knows no release of the family yet takes a manifest only with one, so
# that an old release cannot be served to it for ever. The name in the
# manifest is the program's file name as the store will receive it
# (PROGRAM_NAME overrides it). Make a key pair once:
#   openssl genpkey -algorithm ed25519 -out hq-key.pem
#   openssl pkey -in hq-key.pem -pubout -out hq-public.pem
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  sed -n '2,19p' "$0" >&2
  exit 2
fi
key=$1 program=$2 version=$3 valid_until=${4:-$(date -d '+28 days' +%Y-%m-%d)}
name=${PROGRAM_NAME:-$(basename "$program")}

[ -f "$key" ] || { echo "sign-update: no key file $key" >&2; exit 1; }
[ -f "$program" ] || { echo "sign-update: no program $program" >&2; exit 1; }
[[ $version =~ ^[1-9][0-9]{0,17}$ ]] || { echo "sign-update: the version must be a whole number above 0" >&2; exit 1; }
[[ $valid_until =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && date -d "$valid_until" >/dev/null 2>&1 ||
  { echo "sign-update: the last valid day must be YYYY-MM-DD" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'name=%s\n' "$(printf '%s' "$name" | iconv -f UTF-8 -t CP950)"
  printf 'version=%s\n' "$version"
  printf 'sha256=%s\n' "$(sha256sum -b "$program" | cut -d' ' -f1)"
  printf 'valid-until=%s\n' "$valid_until"
} > "$work/body"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$work/body" -out "$work/signature"
{
  cat "$work/body"
  printf 'signature=%s\n' "$(base64 -w0 "$work/signature")"
} > "$work/manifest"
mv "$work/manifest" "$program.manifest"
echo "sign-update: $program.manifest ($name, version $version, valid until $valid_until)"
