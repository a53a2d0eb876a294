#!/usr/bin/env bash
# The long fuzz run: each target for SECONDS (default 600) on a scratch
# copy of its seeds, with the final statistics.
# Usage: bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/build-fuzz.sh
for t in calc/numeric_text_fuzzer:calc/fuzz/seeds/numeric_text \
         calc/formulas_fuzzer:calc/fuzz/seeds/formulas \
         sheet/sheet_fuzzer:sheet/fuzz/seeds/sheet; do
  echo "== ${t%%:*}"
  bash cmake/run_fuzzer.sh "build-fuzz/${t%%:*}" "${t#*:}" "$seconds"
done
