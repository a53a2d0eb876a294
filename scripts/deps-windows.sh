#!/usr/bin/env bash
# Installs, from Debian's packages, what the Windows build and its tests need
# besides the Linux build's own: the MinGW-w64 cross compilers (posix
# threads), Wine with its 32-bit half, an X server for the windows platform,
# and the zh_CN.UTF-8 locale, under which Wine uses code page 936. Safe to
# run again: it only installs what is missing.
set -euo pipefail

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  googletest locales xz-utils xvfb xauth xdotool xclip imagemagick
  # the installer, made with makensis (Unicode); the package's test unpacks
  # the zip; the signing and its check, and the test's time-stamp server
  nsis unzip osslsigncode python3
)
# Wine with what it recommends: the X11 driver's libraries and Wine's fonts
# among them.
wine_packages=(wine wine64 wine32:i386)

# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_wine < <(missing_of "${wine_packages[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_wine[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]} ${missing_wine[*]}"
  apt="$sudo env DEBIAN_FRONTEND=noninteractive apt-get"
  $apt update -q
  [ ${#missing[@]} -eq 0 ] || $apt install -y -q --no-install-recommends "${missing[@]}"
  [ ${#missing_wine[@]} -eq 0 ] || $apt install -y -q "${missing_wine[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "Generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen
fi
