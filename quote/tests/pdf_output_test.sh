#!/usr/bin/env bash
# kelvora-quote --pdf as a user runs it, on each system: a new sheet priced
# with --set, given its customer, product and quantity with --offer, written
# in Chinese and English. Read back with poppler's tools: the text shows the
# customer, the product, the quantity and quantity x the taxed unit price in
# both currencies, and neither the total cost nor the margin; every font is
# embedded. A sheet without a price gets none, and one line says why.
# Usage: pdf_output_test.sh PROGRAM [RUNNER]   (RUNNER: e.g. wine-run)
set -euo pipefail
program=$1
runner=${2:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The register the documents are recorded in is the test's own.
export XDG_DATA_HOME=$out/data
fail() { echo "FAIL: $*"; exit 1; }

# Under Wine the folder is named as Windows names it.
dir=$out
[ -n "$runner" ] && dir="Z:${out//\//\\}"
$runner "$program" --new --set TxtWirePrice=48 --set TxtWireWg=10.25 --set TxtMlv=37.5 \
  --offer "customer=Hansa Trafo GmbH 汉莎" --offer "product=S11-M-100/10 油浸式变压器" \
  --offer quantity=3 --pdf "$dir" --lang zh-en --format json </dev/null >"$out/priced.json" \
  2>"$out/errors" || fail "exit status $?: $(cat "$out/errors")"
[ -f "$out/new.pdf" ] || fail "no new.pdf in $(ls "$out")"

text=$(pdftotext "$out/new.pdf" -)
for shown in "Hansa Trafo GmbH 汉莎" "S11-M-100/10 油浸式变压器" "921.02" "2,763.06" "133.48" \
  "400.44" "报价单" "QUOTATION"; do
  grep -qF -- "$shown" <<<"$text" || fail "'$shown' is not in the document:
$text"
done
grep -qE '(^|[[:space:]])3([[:space:]]|$)' <<<"$text" || fail "no quantity 3 in the document"
# The total cost (492.00) and the margin (37.5) are the maker's.
for internal in 492 37.5; do
  ! grep -qF -- "$internal" <<<"$text" || fail "'$internal' shows in the document"
done

# Every face embedded: the emb column lies under the fourth rule of dashes.
listing=$(pdffonts "$out/new.pdf")
rule=$(sed -n 2p <<<"$listing")
start=$(awk '{ n = 0; for (i = 1; i <= length($0); i++) { c = substr($0, i, 1);
  if (c == "-" && (i == 1 || substr($0, i - 1, 1) == " ")) { n++; if (n == 4) { print i; exit } } } }' \
  <<<"$rule")
[ -n "$start" ] || fail "pdffonts printed no table: $listing"
faces=$(tail -n +3 <<<"$listing")
[ -n "$faces" ] || fail "no fonts in the document"
while IFS= read -r row; do
  [ "${row:start-1:3}" = "yes" ] || fail "a face not embedded: $row"
done <<<"$faces"
# A sheet without a price gets no document: one line on standard error,
# exit status 1, and nothing else said.
mkdir "$out/refused"
status=0
$runner "$program" --new --pdf "$dir/refused" </dev/null >/dev/null 2>"$out/errors" || status=$?
[ "$status" -eq 1 ] || fail "a sheet without a price ended with status $status"
[ "$(wc -l <"$out/errors")" -eq 1 ] && grep -qF "还没有人民币报价" "$out/errors" ||
  fail "standard error was not one line naming the reason: $(cat "$out/errors")"
[ -z "$(ls "$out/refused")" ] || fail "a refused document was written"

# Refused, each with status 1 and one line naming the reason: a margin that
# makes the price negative; where fontconfig knows no face (Linux), a
# character that the carried faces lack.
refused() {  # NAME REASON [ENV=VALUE]... -- ARGUMENTS...
  local name=$1 reason=$2
  shift 2
  local env=()
  while [ "$1" != "--" ]; do env+=("$1"); shift; done
  shift
  mkdir "$out/$name"
  status=0
  env "${env[@]}" $runner "$program" --new --set TxtWirePrice=48 --set TxtWireWg=10.25 "$@" \
    --pdf "$dir/$name" </dev/null >/dev/null 2>"$out/errors" || status=$?
  [ "$status" -eq 1 ] || fail "$name ended with status $status"
  [ "$(grep -vc '^Fontconfig' "$out/errors")" -eq 1 ] && grep -qF -- "$reason" "$out/errors" ||
    fail "$name: standard error was not one line naming the reason: $(cat "$out/errors")"
  [ -z "$(ls "$out/$name")" ] || fail "$name: a refused document was written"
}
refused negative "不大于零" -- --set TxtMlv=150
if [ -z "$runner" ]; then
  printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' \
    "$out/cache" >"$out/none.conf"
  refused no-face "“垚”(U+579A) 没有可用的字体" FONTCONFIG_FILE="$out/none.conf" -- \
    --offer "customer=张垚"
fi

# A long text goes on to a second page, and 999,999,999 units are whole; the
# sender is the run's own, whatever the settings hold.
remarks=""
for i in $(seq 1 50); do remarks+="第 $i 条：交货期为合同生效后三十个工作日"$'\n'; done
mkdir "$out/long"
$runner "$program" --new --set TxtWirePrice=48 --set TxtWireWg=10.25 --set TxtMlv=37.5 \
  --sender name=Kelvora --sender address=Nanjing --sender telephone=025 --sender email=a@b.example \
  --offer quantity=999999999 --offer "remarks=$remarks" --pdf "$dir/long" </dev/null \
  >/dev/null 2>"$out/errors" || fail "the long document: exit status $?: $(cat "$out/errors")"
text=$(pdftotext "$out/long/new.pdf" -)
tr -d ' ' <<<"$text" | grep -qF "第2页共2页" || fail "the long document is not two pages: $text"
grep -qF "999999999" <<<"$text" && grep -qF "921,019,999,078.98" <<<"$text" ||
  fail "the figures of 999,999,999 units are not whole: $text"
# Without the plugin that makes documents (the program alone in a folder),
# --pdf is one line and exit status 1; the sheet is priced all the same.
if [ -z "$runner" ]; then
  mkdir "$out/alone" "$out/alone/pdf"
  cp "$program" "$out/alone/"
  status=0
  "$out/alone/$(basename "$program")" --new --set TxtWirePrice=48 --set TxtWireWg=10 --format csv \
    --pdf "$out/alone/pdf" </dev/null >"$out/alone/priced.csv" 2>"$out/errors" || status=$?
  [ "$status" -eq 1 ] || fail "a run without its plugin ended with status $status"
  [ "$(wc -l <"$out/errors")" -eq 1 ] && grep -qF "无法制作客户报价单" "$out/errors" ||
    fail "standard error was not one line saying so: $(cat "$out/errors")"
  [ "$(wc -l <"$out/alone/priced.csv")" -eq 2 ] || fail "the sheet was not priced: $(cat "$out/alone/priced.csv")"
  [ -z "$(ls "$out/alone/pdf")" ] || fail "a document was written without the plugin"
fi
echo "PASS: the customer's document shows the offer and both prices, no cost or margin, every face embedded"
