#!/usr/bin/env bash
# The version information of each Windows program, read back by Windows
# itself (GetFileVersionInfoW and VerQueryValueW, in the probe): the file and
# product version numbers and texts are the build's one version, the
# product name is the build's one product name, and the description says
# which program it is. Each carries its manifest (per-monitor DPI awareness
# v2, Windows 10 and 11 as its supported systems, run as the user who
# starts it) and its icon in 16, 24, 32, 48, 64 and 256 px, as Windows reads
# them from the file.
# Usage: KELVORA_VERSION=A.B.C.D KELVORA_PRODUCT_NAME=NAME \
#        version_info_wine.sh WINE-RUN WIN-PROBE.exe PROGRAM.exe DESCRIPTION [PROGRAM.exe DESCRIPTION]...
set -euo pipefail
run=$1 probe=$2
shift 2
want_version=${KELVORA_VERSION:?the version of the build, from the test environment}
want_product=${KELVORA_PRODUCT_NAME:?the product name of the build, from the test environment}
[[ $want_version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL: the build's version $want_version is not four numbers"; exit 1; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# What the probe prints for one question of one program. A Wine that has
# not finished starting in another test may refuse a run: the question is
# asked up to three times, and a probe that never answers is said, with what
# it wrote on its error stream.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
ask() {
  local try out
  for try in 1 2 3; do
    if out=$("$run" "$probe" "$@" </dev/null 2>"$errors" | tr -d '\r'; exit "${PIPESTATUS[0]}"); then
      printf '%s\n' "$out"
      return 0
    fi
    sleep 1
  done
  echo "FAIL: the probe's '$1' of $2 failed three times: $(tail -n 5 "$errors")" >&2
  return 1
}
descriptions=()
while [ $# -ge 2 ]; do
  program=$1 description=$2
  shift 2
  name=$(basename "$program")
  target="Z:${program//\//\\}"
  answer=$(ask version "$target") || { fail "$name: no version information"; continue; }
  mapfile -t info <<<"$answer"
  [ "${#info[@]}" -eq 9 ] || { fail "$name: no version information (${info[*]:-nothing})"; continue; }
  [ "${info[0]}" = "$name" ] || fail "$name: OriginalFilename '${info[0]}'"
  [ "${info[1]}" = "$want_product" ] || fail "$name: ProductName '${info[1]}', the product is '$want_product'"
  [ "${info[2]}" = "$description" ] || fail "$name: FileDescription '${info[2]}', wants '$description'"
  [ "${info[5]}" = "$want_version" ] || fail "$name: FileVersion '${info[5]}', the build's is $want_version"
  [ "${info[6]}" = "$want_version" ] || fail "$name: ProductVersion '${info[6]}', the build's is $want_version"
  [ "${info[7]}" = "$want_version" ] || fail "$name: FILEVERSION ${info[7]}, the build's is $want_version"
  [ "${info[8]}" = "$want_version" ] || fail "$name: PRODUCTVERSION ${info[8]}, the build's is $want_version"
  manifest=$(ask manifest "$target") || { fail "$name: no manifest read"; continue; }
  for part in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' '<requestedExecutionLevel level="asInvoker"'; do
    [[ $manifest == *"$part"* ]] || fail "$name: its manifest lacks $part: ${manifest:-no manifest}"
  done
  icons=$(ask icons "$target" | tr '\n' ' ') || { fail "$name: no icons read"; continue; }
  [ "$icons" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "$name: its icon's images: ${icons:-none}"
  for seen in "${descriptions[@]}"; do
    [ "$seen" != "${info[2]}" ] || fail "$name: the same FileDescription as another program: $seen"
  done
  descriptions+=("${info[2]}")
done
[ $# -eq 0 ] || { echo "usage: a DESCRIPTION for each PROGRAM"; exit 2; }
[ "$failures" -eq 0 ] || exit 1
echo "PASS: ${#descriptions[@]} programs carry version $want_version of '$want_product', each with its own description, its manifest and its icon in six sizes"
