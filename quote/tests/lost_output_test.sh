#!/usr/bin/env bash
# kelvora-quote's standard output that cannot be written, as a shell leaves
# it: closed (>&-), a full disk (/dev/full), a pipe whose reader has gone
# while the program ignores SIGPIPE. Each says why in words, on one line,
# with exit status 1.
# Usage: lost_output_test.sh PROGRAM
set -uo pipefail
program=$1
input=$(dirname "$0")/golden/input.kvq
fail() { echo "FAIL: $*"; exit 1; }
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

check() {  # CASE STATUS WORDS
  [ "$2" -eq 1 ] || fail "$1: exit status $2"
  [ "$(wc -l <"$errors")" -eq 1 ] && grep -qF "kelvora-quote: 无法写入标准输出（$3）" "$errors" ||
    fail "$1: it said: $(head -c 400 "$errors")"
}

"$program" --new >&- 2>"$errors"
check "a closed standard output" $? "标准输出已关闭"

if [ -w /dev/full ]; then
  "$program" --new >/dev/full 2>"$errors"
  check "a full disk" $? "磁盘已满"
fi

# More output than a pipe holds, so that the program writes once the reader
# has gone.
files=()
for _ in $(seq 200); do files+=("$input"); done
(
  trap '' PIPE
  "$program" "${files[@]}" 2>"$errors" | head -c 1 >/dev/null
  exit "${PIPESTATUS[0]}"
)
check "a pipe without its reader" $? "读取它的一方已关闭管道"

# A closed standard input is no file; reading it neither waits nor passes.
status=0
timeout 20 "$program" - <&- >/dev/null 2>"$errors" || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$errors")" -eq 1 ] ||
  fail "a closed standard input: exit status $status, it said: $(head -c 400 "$errors")"
echo "PASS: each lost output said in words"
