#!/usr/bin/env bash
# Runs one libFuzzer target for a while on a scratch copy of its seeds.
# Usage: run_fuzzer.sh FUZZER SEED-DIR SECONDS
# Fails on any crash, sanitizer report or broken property; prints the final
# coverage and statistics, or the end of the report on a failure.
set -uo pipefail
fuzzer=$1
seeds=$2
seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp -r "$seeds"/. "$work/corpus"/
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -n 60 "$work/log"
  for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$a" ] && { echo "input ($a):"; od -c "$a" | head -n 20; }
  done
  exit $status
fi
grep -E '^#[0-9]+' "$work/log" | tail -n 1
grep -E '^stat::' "$work/log"
echo "corpus: $(ls "$work/corpus" | wc -l) inputs"
