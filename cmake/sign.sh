#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (SHA-256), using
# Debian's osslsigncode, and has the signature time-stamped (RFC 3161) where
# a time-stamp server is given. The certificate's password comes from the
# environment (KELVORA_SIGN_PASSWORD) and goes to osslsigncode through a
# pipe, never through the command line or a file.
# Usage: sign.sh PKCS12 TIMESTAMP-URL|"" DESCRIPTION URL FILE
set -euo pipefail
pkcs12=$1 timestamp=$2 description=$3 url=$4 file=$5
# osslsigncode writes a new file, beside the one it signs.
scratch=$(mktemp -d "$(dirname "$file")/.signing-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
signed=$scratch/$(basename "$file")
args=(sign -pkcs12 "$pkcs12" -h sha256 -n "$description" -i "$url")
[ -z "$timestamp" ] || args+=(-ts "$timestamp")
if [ -n "${KELVORA_SIGN_PASSWORD:-}" ]; then
  osslsigncode "${args[@]}" -readpass <(printf '%s' "$KELVORA_SIGN_PASSWORD") -in "$file" -out "$signed" >/dev/null
else
  osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null
fi
# The signed file keeps the permissions of the one it replaces.
chmod --reference="$file" "$signed"
mv -f "$signed" "$file"
