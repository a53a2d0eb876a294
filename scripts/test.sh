#!/usr/bin/env bash
# Builds everything and runs every test, for Linux three times over, then
# for Windows:
#  1. the optimised build (build/): every test;
#  2. the same tests (but the package, which ships the optimised build)
#     built with AddressSanitizer and UBSan (build-asan/),
#     failing on any report;
#  3. the fuzz targets built with clang and libFuzzer (build-fuzz/), each
#     run for a short while on its seed corpus;
#  4. the Windows program, 64- and 32-bit, under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_SANITIZE=ON \
  -DKELVORA_BUILD_BENCHMARKS=OFF
cmake --build build-asan --parallel "$(nproc)"
LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" -E debian_package

bash scripts/build-fuzz.sh
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)"

bash scripts/test-windows.sh
