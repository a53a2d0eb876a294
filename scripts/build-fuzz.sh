#!/usr/bin/env bash
# Configures and builds the fuzz targets into build-fuzz/: the calculation,
# the sheet, the quotation file and the customer's document, without the
# windows, with clang, libFuzzer and the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVORA_BUILD_UI=OFF -DBUILD_TESTING=OFF \
  -DKELVORA_FUZZ=ON
cmake --build build-fuzz --parallel "$(nproc)"
