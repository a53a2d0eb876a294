#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows from Debian's own qt6-base source
# package with Debian's MinGW-w64 GCC (posix threads): Core, Gui, Widgets,
# PrintSupport, Test, Concurrent and Sql with the windows, offscreen and
# minimal platform plugins and the SQLite and PostgreSQL drivers; SQLite
# (sqlite3.dll), libpq (libpq.dll) and the OpenSSL 3 its TLS uses
# (libssl-3-x64.dll, libcrypto-3-x64.dll), cross-built from Debian's
# sqlite3, postgresql-15 and openssl source packages with their licences;
# GoogleTest for the same target and Qt's Chinese translations; into one
# relocatable folder.
#   bash scripts/build-qt-mingw.sh WORKDIR [JOBS]  ->  WORKDIR/qt-mingw
# Qt's build tools (moc, rcc, uic) come from the build machine's Qt, which
# must be the same version: if Debian updates qt6-base, build again. The
# other sources are the newest the mirror delivers (SQLITE_VERSION=,
# PG_VERSION=, OPENSSL_VERSION= pin a Debian version); those used are listed
# in qt-mingw/share/doc/SOURCES.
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
  cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest xz-utils \
  make perl tcl gcc libc6-dev
host=x86_64-w64-mingw32
cc=$host-gcc-posix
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
mkdir -p "$work/src"
: >"$work/src/SOURCES"
# get_source PACKAGE [VERSION]: unpacks (with Debian's patches) the given
# version, else the newest the mirror delivers (a security suite may list a
# version whose files are not there), into WORKDIR/src/PACKAGE-UPSTREAM,
# records "PACKAGE VERSION" and prints that folder.
get_source() {
  local pkg=$1 v up
  for v in ${2:-$(apt-cache "${apt_private[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -Vru)}; do
    up=${v#*:}
    up=${up%-*}
    if [ -f "$work/src/${pkg}_${v#*:}.dsc" ] && [ -d "$work/src/$pkg-$up" ] ||
      (cd "$work/src" && apt-get "${apt_private[@]}" -q source "$pkg=$v" >>"$work/src/apt-source.log" 2>&1); then
      echo "$pkg $v" >>"$work/src/SOURCES"
      echo "$work/src/$pkg-$up"
      return
    fi
    echo "source $pkg=$v not delivered, trying an older one" >&2
  done
  echo "no source of $pkg could be fetched" >&2
  return 1
}
qt_src=$(get_source qt6-base "$qt_version")
openssl_src=$(get_source openssl "${OPENSSL_VERSION:-}")
pg_src=$(get_source postgresql-15 "${PG_VERSION:-}")
sqlite_src=$(get_source sqlite3 "${SQLITE_VERSION:-}")
rm -rf "$prefix"
mkdir -p "$prefix/share/doc"

# OpenSSL: libcrypto-3-x64.dll, libssl-3-x64.dll. Its compiled-in folders
# (configuration, engines, modules) are Windows paths only an administrator
# can write, as OpenSSL's own Windows builds have them, never the build
# prefix: a program's OpenSSL must not read a configuration from a folder
# any user may create.
rm -rf build-openssl && mkdir build-openssl
(cd build-openssl &&
  "$openssl_src/Configure" mingw64 --cross-compile-prefix=$host- CC=gcc-posix shared no-tests \
    --prefix="$prefix" --libdir=lib &&
  make -j"$jobs" build_libs OPENSSLDIR="C:/Program Files/Common Files/SSL" \
    ENGINESDIR="C:/Program Files/OpenSSL/lib/engines-3" \
    MODULESDIR="C:/Program Files/OpenSSL/lib/ossl-modules" &&
  make install_dev)
rm -f "$prefix"/lib/{libcrypto,libssl}.a "$prefix"/lib/pkgconfig/{libcrypto,libssl,openssl}.pc

# libpq: libpq.dll with TLS through that OpenSSL; its compiled-in folder of
# pg_service.conf is an administrators' one too (PGSYSCONFDIR overrides it).
rm -rf build-pq && mkdir build-pq
(cd build-pq &&
  "$pg_src/configure" --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --host=$host CC=$cc \
    --prefix="$prefix" --sysconfdir="C:/Program Files/postgresql/etc" \
    --with-ssl=openssl --without-readline --without-zlib --without-icu \
    --with-includes="$prefix/include" --with-libraries="$prefix/lib" >configure.log &&
  make -C src/interfaces/libpq -j"$jobs" &&
  make -C src/interfaces/libpq install &&
  install -m644 -D -t "$prefix/include" src/include/pg_config.h src/include/pg_config_ext.h \
    src/include/pg_config_os.h "$pg_src/src/include/postgres_ext.h" \
    "$pg_src/src/include/pg_config_manual.h" &&
  install -m644 -D -t "$prefix/include/libpq" "$pg_src/src/include/libpq/libpq-fs.h" &&
  install -m644 -D -t "$prefix/include/postgresql/internal" "$pg_src/src/include/c.h" \
    "$pg_src/src/include/port.h" "$pg_src/src/include/postgres_fe.h" &&
  install -m644 -D -t "$prefix/include/postgresql/internal/libpq" \
    "$pg_src/src/include/libpq/pqcomm.h")
rm -f "$prefix/lib/libpq.dll" "$prefix/lib/pkgconfig/libpq.pc" # the DLL belongs in bin/ only

# SQLite: sqlite3.dll from the amalgamation, which Debian's source lacks and
# which is generated here with the build machine's compiler and tclsh. The
# options are those of Debian's libsqlite3-0, so the Linux and the Windows
# program see the same SQLite (threadsafe, FTS3/4/5, JSON, R*Tree, column
# metadata, which Qt's driver needs, URI file names). Options that change
# the grammar (UPDATE/DELETE ... LIMIT) must be known when sqlite3.c is
# generated, so they go to configure as well.
sqlite_defs=(-DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
  -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
  -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
  -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1
  -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION
  -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000)
rm -rf build-sqlite && mkdir build-sqlite
(cd build-sqlite &&
  "$sqlite_src/configure" --enable-threadsafe --enable-load-extension --enable-json \
    --enable-fts4 --enable-fts5 --disable-tcl CFLAGS="-O2 ${sqlite_defs[*]}" >configure.log &&
  make sqlite3.c sqlite3.h &&
  read -ra feature_flags <<<"$(sed -n 's/^OPT_FEATURE_FLAGS = //p' Makefile)" &&
  $cc -O2 -fno-strict-aliasing "${sqlite_defs[@]}" "${feature_flags[@]}" \
    -DSQLITE_API='__declspec(dllexport)' -shared -static-libgcc -o sqlite3.dll sqlite3.c \
    -Wl,--out-implib,libsqlite3.dll.a &&
  $host-strip --strip-unneeded sqlite3.dll &&
  install -m755 -D -t "$prefix/bin" sqlite3.dll &&
  install -m644 -D -t "$prefix/lib" libsqlite3.dll.a &&
  install -m644 -D -t "$prefix/include" sqlite3.h "$sqlite_src/src/sqlite3ext.h" &&
  echo "${sqlite_defs[*]} ${feature_flags[*]}" | tr ' ' '\n' | sort -u >"$work/src/sqlite-options")

# Debian's +dfsg source lacks 3rdparty/wintab (so no tablet events) and
# 3rdparty/sqlite (so the system_sqlite feature, pointed at the SQLite
# above); OpenGL is off, which needs INPUT_opengl=no; direct2d stays on (the
# windows plugin uses its DirectWrite font database). Network stays off:
# the PostgreSQL driver needs only Core. Of the SQL drivers only SQLite and
# PostgreSQL are built (MinGW's sysroot would let ODBC in too).
cmake -S "$qt_src" -B build-qt -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF \
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_pkg_config=OFF -DINPUT_opengl=no \
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=ON \
  -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON -DFEATURE_sql_psql=ON \
  -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
  -DFEATURE_sql_ibase=OFF -DSQLite3_INCLUDE_DIR="$prefix/include" \
  -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" -DPostgreSQL_INCLUDE_DIR="$prefix/include" \
  -DPostgreSQL_LIBRARY="$prefix/lib/libpq.a" \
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
# The licences of the database libraries, which the package ships, and the
# sources this folder was built from.
install -m644 -D "$sqlite_src/LICENSE.md" "$prefix/share/doc/sqlite3/LICENSE.md"
install -m644 -D "$sqlite_src/debian/copyright" "$prefix/share/doc/sqlite3/copyright"
install -m644 -D "$work/src/sqlite-options" "$prefix/share/doc/sqlite3/compile-options"
install -m644 -D "$pg_src/COPYRIGHT" "$prefix/share/doc/libpq/COPYRIGHT"
install -m644 -D "$pg_src/debian/copyright" "$prefix/share/doc/libpq/copyright"
install -m644 -D "$openssl_src/LICENSE.txt" "$prefix/share/doc/openssl/LICENSE.txt"
install -m644 -D "$openssl_src/debian/copyright" "$prefix/share/doc/openssl/copyright"
{
  echo "# Debian source packages this prefix was built from"
  cat "$work/src/SOURCES"
  echo "# compiler"
  echo "g++-mingw-w64-x86-64-posix $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"
} >"$prefix/share/doc/SOURCES"
echo "built $prefix"
