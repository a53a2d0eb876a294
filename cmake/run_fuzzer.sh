#!/usr/bin/env bash
# Runs one libFuzzer target for a while on a scratch copy of its seeds.
# Usage: run_fuzzer.sh FUZZER SEED-DIR SECONDS [FAILURE-DIR]
# Fails on any crash, sanitizer report or broken property; prints the final
# coverage and statistics, or the end of the report on a failure. An input
# that failed is kept in FAILURE-DIR (by default failures/ beside the
# fuzzer), whose path is printed: replay it with `FUZZER INPUT`.
set -uo pipefail
fuzzer=$1
seeds=$2
seconds=$3
failures=${4:-$(dirname "$fuzzer")/failures}
mkdir -p "$failures"
failures=$(cd "$failures" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
touch "$work/started"
cp -r "$seeds"/. "$work/corpus"/
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$failures/" "$work/corpus" >"$work/log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -n 60 "$work/log"
  find "$failures" -type f -newer "$work/started" | while read -r a; do
    echo "failing input kept: $a (replay: $fuzzer $a)"
  done
  exit $status
fi
grep -E '^#[0-9]+' "$work/log" | tail -n 1
grep -E '^stat::' "$work/log"
echo "corpus: $(ls "$work/corpus" | wc -l) inputs"
