#!/usr/bin/env bash
# kelvora-quote's output, redirected to a file, is the same bytes on every
# system: a quotation with Chinese texts on standard input, priced in each
# format, against the outputs kept beside this script.
# Usage: golden_output_test.sh PROGRAM [RUNNER]   (RUNNER: e.g. wine-run)
set -euo pipefail
program=$1
runner=${2:-}
golden=$(dirname "$0")/golden
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for format in text csv json; do
  $runner "$program" --set TxtWireWg=2 --set TxthLv=7.5 --format "$format" - \
    <"$golden/input.kvq" >"$out/$format" 2>"$out/errors"
  cmp "$out/$format" "$golden/expected.$format" ||
    { echo "FAIL: $format differs:"; diff "$out/$format" "$golden/expected.$format" | head -20; exit 1; }
done
echo "PASS: text, csv and json byte for byte as kept"
