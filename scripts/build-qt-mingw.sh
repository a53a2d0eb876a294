#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows from Debian's own qt6-base source
# package with Debian's MinGW-w64 GCC (posix threads): Core, Gui, Widgets,
# PrintSupport and Test with the windows, offscreen and minimal platform
# plugins, plus GoogleTest for the same target and Qt's Chinese
# translations, into one relocatable folder.
#   bash scripts/build-qt-mingw.sh WORKDIR [JOBS]  ->  WORKDIR/qt-mingw
# Qt's build tools (moc, rcc, uic) come from the build machine's Qt, which
# must be the same version: if Debian updates qt6-base, build again.
set -euo pipefail
work=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$work/qt-mingw
toolchain=$root/cmake/toolchains/x86_64-w64-mingw32.cmake
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix mingw-w64-tools \
  cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest xz-utils
# apt-get source needs source lists, which the machine may lack: it reads
# lists of its own here, made from the machine's package sources, so that
# the machine's apt configuration stays as it is.
apt_dir=$work/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" >>"$apt_dir/sources.list"
done
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache")
apt-get "${apt_private[@]}" -q update

cd "$work"
[ -d qt6-base-src ] || {
  rm -rf source && mkdir source && (cd source && apt-get "${apt_private[@]}" source "qt6-base=$qt_version")
  mv "$(find source -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')" qt6-base-src
}

# Debian's +dfsg source lacks 3rdparty/wintab (so no tablet events); OpenGL
# is off, which needs INPUT_opengl=no; direct2d stays on (the windows plugin
# uses its DirectWrite font database).
cmake -S qt6-base-src -B build-qt -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF \
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_pkg_config=OFF -DINPUT_opengl=no \
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF \
  -DFEATURE_system_libb2=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
cmake --build build-qt --parallel "$jobs"
cmake --install build-qt

mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$prefix/translations/"

cmake -S /usr/src/googletest -B build-gtest -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON
cmake --build build-gtest --parallel "$jobs"
cmake --install build-gtest
echo "built $prefix"
