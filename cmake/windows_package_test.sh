#!/usr/bin/env bash
# The Windows package as a user gets it: made with CPack, unpacked into a
# folder of its own, started in a fresh Wine prefix that knows no DLL folder
# of the build, on Qt's default (windows) platform, in a real X server. The
# program must open its window and kelvora-quote must price a sheet and
# write its customer document: a missing DLL or plugin fails here.
# Usage: KELVORA_WINDOW_TITLE=TITLE windows_package_test.sh BUILD-DIR WINE-RUN WIN-PROBE.exe
set -euo pipefail
build=$(cd "$1" && pwd) run=$(realpath "$2") probe=$(realpath "$3")
title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

work=$build/package-test
rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$build" && cpack -G ZIP -B "$work/cpack" >/dev/null)
zip=$(find "$work/cpack" -maxdepth 1 -name 'Kelvora-*.zip' | head -n 1)
[ -n "$zip" ] || { echo "FAIL: no package made"; exit 1; }
unzip -q "$zip" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)
program=$(find "$folder" -maxdepth 1 -name '*.exe' ! -name kelvora-quote.exe | head -n 1)
[ -n "$program" ] || { echo "FAIL: no program in the package"; exit 1; }
# The probe needs no DLL of ours either, so it can run here.
cp "$probe" "$work/win_probe.exe"

export KELVORA_WINEPREFIX=$work/wineprefix KELVORA_WINEPATH=""
unset QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
stop() { WINEPREFIX=$KELVORA_WINEPREFIX wineserver -k 2>/dev/null || true; }
fail() {
  echo "FAIL: $*"
  [ -s "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log"
  stop
  exit 1
}
source "$(dirname "$0")/../ui/tests/e2e_steps.sh"

# The command-line program carries version information of its own.
mapfile -t version < <("$run" "$work/win_probe.exe" version "Z:${folder//\//\\}\\kelvora-quote.exe" </dev/null 2>/dev/null | tr -d '\r')
[ "${version[0]:-}" = kelvora-quote.exe ] && [ "${version[2]:-}" = "Kelvora 报价单计算（命令行）" ] ||
  fail "kelvora-quote.exe's version information: ${version[*]:-none}"

# The command-line program runs from the package too.
quoted=$(cd "$folder" && "$run" kelvora-quote.exe --new --set TxtWireWg=2 --format json </dev/null 2>"$work/program.log") ||
  fail "kelvora-quote did not run"
case $quoted in *'"TxtRMBCost": "162"'*) ;; *) fail "kelvora-quote printed: $quoted" ;; esac
# And so does its customer document, which its plugin makes.
mkdir "$folder/documents"
(cd "$folder" && "$run" kelvora-quote.exe --new --set TxtWirePrice=48 --set TxtWireWg=10 \
  --format csv --pdf documents </dev/null >/dev/null 2>"$work/program.log") ||
  fail "kelvora-quote --pdf failed: $(cat "$work/program.log")"
head -c 5 "$folder/documents/new.pdf" 2>/dev/null | grep -q '%PDF-' ||
  fail "kelvora-quote --pdf wrote no document: $(ls "$folder/documents")"
# The register's drivers and their libraries load from the package: a
# quotation saved is listed from SQLite, and PostgreSQL's driver reaches
# as far as the network (nothing listens on port 1).
mkdir -p "$work/saved"
(cd "$folder" && "$run" kelvora-quote.exe --new --set TxtWireWg=2 --offer number=PKG-1 \
  --out "Z:${work//\//\\}\\saved" </dev/null >/dev/null 2>>"$work/program.log") ||
  fail "kelvora-quote did not save"
listed=$(cd "$folder" && "$run" kelvora-quote.exe --list --format csv </dev/null 2>>"$work/program.log")
[[ $listed == *PKG-1,1,* ]] || fail "the register did not list the saved quotation: $listed"
refused=$(cd "$folder" && "$run" kelvora-quote.exe --register "host=localhost port=1 dbname=x sslmode=require" \
  --list </dev/null 2>&1 >/dev/null || true)
[[ $refused == *报价台账连不上* ]] || fail "PostgreSQL's driver: $refused"

(cd "$folder" && "$run" "$program") </dev/null >"$work/program.log" 2>&1 &
pid=$!
timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null ||
  fail "the unpacked program opened no window"
read -r count width _ _ < <("$run" "$work/win_probe.exe" window "$title" </dev/null 2>/dev/null | tr -d '\r')
[ "$count" -eq 1 ] && [ "$width" -eq 361 ] || fail "$count windows, client width $width"
xdotool key alt+F4
wait_for_end "$pid"
stop
echo "PASS: $(basename "$zip") ($(du -k "$zip" | cut -f1) KiB) unpacked; without the build's DLLs kelvora-quote priced a sheet and wrote its document, and the program opened its window"
