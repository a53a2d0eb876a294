#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs every test under Wine:
#  1. 64-bit (build-win64/): the whole program against Qt for MinGW, its Qt
#     suites offscreen and on Qt's windows platform, the end-to-end test, the
#     registry tests and the package, unpacked and started;
#  2. 32-bit (build-win32/): the calculation, the sheet and the registry
#     lookup, computing in SSE2.
# Qt for MinGW comes from scripts/qt-mingw.sh (KELVORA_QT_MINGW, or built
# once into the cache).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/deps-windows.sh
qt=$(bash scripts/qt-mingw.sh)
jobs=$(nproc)

cmake -S . -B build-win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake -DKELVORA_QT_MINGW="$qt"
cmake --build build-win64 --parallel "$jobs"
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake -DKELVORA_BUILD_UI=OFF
cmake --build build-win32 --parallel "$jobs"

# Each build's Wine server is stopped when the tests end, however they end.
stop_wine() {
  for prefix in build-win64/wineprefix build-win32/wineprefix; do
    [ -d "$prefix" ] && WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

# The suites on Qt's windows platform share one X server, one at a time.
xvfb-run -a -s '-screen 0 1280x1024x24' \
  ctest --test-dir build-win64 --output-on-failure --parallel "$jobs" --timeout 600
ctest --test-dir build-win32 --output-on-failure --parallel "$jobs" --timeout 600
