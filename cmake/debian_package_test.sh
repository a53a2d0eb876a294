#!/usr/bin/env bash
# The Debian package: cpack makes it, lintian finds no error in it, and,
# where the test may install packages (as root), apt-get installs it, its
# kelvora-quote records, lists and writes a document with its plugins, its
# /usr/bin/kelvora shows the window in an X server of its own, and purging
# it leaves none of its files behind.
# Usage: KELVORA_WINDOW_TITLE=TITLE debian_package_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}
out=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/kelvora_*.deb)
[ "$(basename "$deb")" = kelvora_1.0.0.2_$(dpkg --print-architecture).deb ] || fail "named $(basename "$deb")"
lintian --allow-root --fail-on error "$deb" || fail "lintian reports errors"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root"
  exit 77
fi
if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$out/apt.log" 2>&1 ||
  { cat "$out/apt.log"; fail "apt-get install"; }
mapfile -t files < <(dpkg -L kelvora | while read -r f; do [ -d "$f" ] || echo "$f"; done)
[ ${#files[@]} -ge 7 ] || fail "the package lists only ${#files[@]} files"

# The installed kelvora-quote finds the plugins it keeps under the library
# folder: a quotation saved is recorded and listed from the register, and a
# customer document is written. Its data folder is the test's own.
home=$out/home
mkdir -p "$home" "$out/saved" "$out/documents"
quote() {
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config /usr/bin/kelvora-quote "$@" \
    </dev/null 2>>"$out/quote.log"
}
quote --new --set TxtWireWg=2 --offer number=PKG-1 --out "$out/saved" >/dev/null ||
  fail "kelvora-quote did not save: $(cat "$out/quote.log")"
listed=$(quote --list --format csv) || fail "kelvora-quote --list: $(cat "$out/quote.log")"
[[ $listed == *PKG-1,1,* ]] || fail "the register did not list the saved quotation: $listed"
quote --new --set TxtWirePrice=48 --set TxtWireWg=10 --pdf "$out/documents" >/dev/null ||
  fail "kelvora-quote --pdf: $(cat "$out/quote.log")"
head -c 5 "$out/documents/new.pdf" 2>/dev/null | grep -q '%PDF-' || fail "kelvora-quote wrote no document"

/usr/bin/kelvora &
pid=$!
timeout 20 xdotool search --sync --onlyvisible --name "$title" >/dev/null || fail "no window"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvora >"$out/apt.log" 2>&1 ||
  { cat "$out/apt.log"; fail "apt-get purge"; }
dpkg-query -W -f='${Status}' kelvora 2>/dev/null | grep -q 'install ok' && fail "still installed"
for f in "${files[@]}"; do
  [ ! -e "$f" ] || fail "$f left behind"
done
[ ! -e /usr/share/doc/kelvora ] || fail "/usr/share/doc/kelvora left behind"
echo "PASS: ${#files[@]} files installed and removed"
