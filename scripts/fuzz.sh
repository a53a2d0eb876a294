#!/usr/bin/env bash
# The long fuzz run: each fuzz target that the build declares
# (build-fuzz/fuzz-targets.txt) for SECONDS (default 600) on a scratch copy
# of its seeds, with the final statistics.
# Usage: bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/build-fuzz.sh
while read -r fuzzer seeds; do
  echo "== $(basename "$fuzzer")"
  bash cmake/run_fuzzer.sh "$fuzzer" "$seeds" "$seconds" "$(dirname "$fuzzer")/$(basename "$fuzzer")-failures"
done <build-fuzz/fuzz-targets.txt
