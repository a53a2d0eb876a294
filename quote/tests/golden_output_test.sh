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
# What the toolkit says for the program is in Chinese as well, though a run
# that has nothing of it to say never reads its translations: a usage error
# of its parser, and a refusal of its JSON reader.
say() {
  local status=0
  $runner "$program" "$@" </dev/null >/dev/null 2>"$out/errors" || status=$?
  echo "$status $(tr -d '\r' <"$out/errors")"
}
printf '{' >"$out/bad.kvq"
for check in "2|--bogus|未知选项“bogus”" "1|$out/bad.kvq|未终止的对象"; do
  IFS='|' read -r want argument words <<<"$check"
  said=$(say "$argument")
  [ "${said%% *}" = "$want" ] && [[ $said == *"$words"* ]] ||
    { echo "FAIL: $argument: wanted $want and “$words”, got: $said"; exit 1; }
done
echo "PASS: text, csv and json byte for byte as kept; the toolkit's words in Chinese"
