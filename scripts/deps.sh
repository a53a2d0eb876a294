#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and the
# tests need and the machine lacks. Safe to run again: it only installs what
# is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # the window's link, which lays out first the code its start runs
  lld
  # the window: Qt 6 Widgets and a Song-style Simplified Chinese face
  qt6-base-dev libgl-dev libfontconfig-dev fonts-arphic-gbsn00lp qt6-translations-l10n
  # the customer's document: its Hei face, cut to the Song face's characters at build time
  fonts-wqy-microhei python3-fonttools
  # printing through the print service
  libcups2-dev
  # tests and benchmarks, also in a real X server
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth xdotool x11-utils xclip libx11-dev desktop-file-utils appstream
  shared-mime-info libglib2.0-bin
  # a private print service for the print tests, and tools to read what it printed
  cups-daemon cups-client poppler-utils
  # the fonts of the test where fontconfig knows DejaVu alone; the traditional
  # characters the customer's document takes from the machine's faces
  fonts-dejavu-core fonts-arphic-uming
  # the quotation register: Qt Sql's SQLite and PostgreSQL drivers, and a
  # PostgreSQL 15 that its tests start for themselves, with TLS certificates
  # made by openssl; SQLite's header, for the lists that read their rows
  # through SQLite itself
  libqt6sql6-sqlite libqt6sql6-psql postgresql-15 openssl libsqlite3-dev
  # the Debian package: its dependencies computed, and checked
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
