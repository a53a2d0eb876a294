#!/usr/bin/env bash
# Runs one libFuzzer target for a while on a scratch copy of its seeds.
# Usage: run_fuzzer.sh FUZZER SEED-DIR SECONDS
# Fails on any crash, sanitizer report or broken property.
set -euo pipefail
fuzzer=$1
seeds=$2
seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$seeds"/. "$work"/
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work" 2>&1 | tail -n 25
