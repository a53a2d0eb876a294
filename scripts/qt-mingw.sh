#!/usr/bin/env bash
# Prints the folder of a Qt 6 built for 64-bit Windows (MinGW-w64), with
# GoogleTest for the same target, making it ready first if need be:
#  - KELVORA_QT_MINGW names a ready folder (one with lib/cmake/Qt6), or a
#    .tar.xz of one, or a folder holding such a .tar.xz: a tarball is
#    unpacked once into the cache;
#  - otherwise the cached copy is used, or built once from Debian's source
#    into the cache (20 to 25 minutes on two cores).
# The cache is ${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}
# A Qt for MinGW with what the program needs: Widgets, and Sql with both
# drivers and the libraries they load.
ready() {
  [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/bin/Qt6Widgets.dll" ] &&
    [ -f "$1/plugins/sqldrivers/qsqlpsql.dll" ] && [ -f "$1/bin/libpq.dll" ] && [ -f "$1/bin/sqlite3.dll" ]
}

src=${KELVORA_QT_MINGW:-}
if [ -n "$src" ]; then
  if [ -d "$src" ] && ready "$src"; then
    cd "$src" && pwd
    exit 0
  fi
  tarball=$src
  if [ -d "$src" ]; then
    tarball=$(find "$src" -maxdepth 1 -name 'qt-*-x86_64-w64-mingw32.tar.xz' | sort | tail -n 1)
  fi
  if [ ! -f "$tarball" ]; then
    echo "KELVORA_QT_MINGW=$src is neither a Qt for MinGW nor holds its tarball" >&2
    exit 1
  fi
  # One unpacked copy per tarball, replaced when the tarball changes.
  stamp=$(sha256sum "$tarball" | cut -c1-16)
  dest=$cache/qt-mingw-$stamp
  if ! ready "$dest/qt-mingw"; then
    echo "Unpacking $tarball into $dest" >&2
    rm -rf "$dest.tmp"
    mkdir -p "$dest.tmp"
    tar -C "$dest.tmp" -xJf "$tarball"
    rm -rf "$dest"
    mv "$dest.tmp" "$dest"
  fi
  echo "$dest/qt-mingw"
  exit 0
fi

dest=$cache/qt-mingw-built
if ! ready "$dest/qt-mingw"; then
  echo "No Qt for MinGW given (KELVORA_QT_MINGW): building one from Debian's" \
    "source into $dest, once; this takes 20 to 25 minutes on two cores." >&2
  bash "$here/build-qt-mingw.sh" "$dest" >&2
fi
echo "$dest/qt-mingw"
