#!/usr/bin/env bash
# Builds the project. The window is not part of the build yet: for now this
# builds the calculation libraries and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Built the calculation core and the cost sheet; the program window is not built yet."
