#!/usr/bin/env bash
# Configures and builds the project into build/ (optimised, with tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_BUILD_BENCHMARKS=ON
cmake --build build --parallel "$(nproc)"
