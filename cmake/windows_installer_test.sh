#!/usr/bin/env bash
# The installer as an administrator deploys it, in a fresh Wine prefix that
# knows nothing of the build: a silent install puts the program into
# Program Files\Kelvora, a Start-menu shortcut to it, the .kvq association
# and an entry in Apps whose name and version are the product name and the
# version of the installer and of the programs it installed, as Windows reads
# their version information; a quotation whose name has Chinese and a blank opens
# through the association in a window titled with its name; an installer
# numbered higher replaces the first in place; the silent uninstall leaves
# nothing of ours behind.
# Usage: KELVORA_WINDOW_TITLE=TITLE KELVORA_VERSION=A.B.C.D KELVORA_PRODUCT_NAME=NAME \
#        windows_installer_test.sh BUILD-DIR WINE-RUN WIN-PROBE.exe
set -euo pipefail
build=$(cd "$1" && pwd) run=$(realpath "$2") probe=$(realpath "$3")
title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}
version=${KELVORA_VERSION:?the version of the build, from the test environment}
product=${KELVORA_PRODUCT_NAME:?the product name of the build, from the test environment}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

work=$build/installer-test
rm -rf "$work"
mkdir -p "$work"
export KELVORA_WINEPREFIX=$work/wineprefix KELVORA_WINEPATH=""
unset QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
stop() { WINEPREFIX=$KELVORA_WINEPREFIX wineserver -k 2>/dev/null || true; }
fail() {
  echo "FAIL: $*"
  stop
  exit 1
}
# What reg query says of a key of the 64-bit view, in code page 936 turned
# into UTF-8, so that Chinese survives; nothing when there is no such key.
# (reg says that there is none on its standard output, and fails.)
reg() {
  local raw
  raw=$(LC_ALL=zh_CN.UTF-8 "$run" reg query "$@" /reg:64 </dev/null 2>/dev/null) || return 0
  printf '%s\n' "$raw" | iconv -f GBK -t UTF-8 | tr -d '\r'
}
# One text value of a key, as reg query shows it ("    NAME    REG_SZ    TEXT").
reg_text() {
  reg "$1" /v "$2" | sed -n "s/^ *$2    REG_SZ    //p"
}
# A file's version information as the probe reads it through Windows: its
# ProductName, FileVersion and ProductVersion texts and its file and product
# version numbers, one line.
version_info() {
  local info
  mapfile -t info < <("$run" "$probe" version "Z:${1//\//\\}" </dev/null 2>/dev/null | tr -d '\r')
  printf '%s|%s|%s|%s|%s\n' "${info[1]:-}" "${info[5]:-}" "${info[6]:-}" "${info[7]:-}" "${info[8]:-}"
}

(cd "$build" && cpack -G NSIS64 -B "$work/first" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$work/cpack.log")"
(cd "$build" && cpack -G NSIS64 -B "$work/later" -D CPACK_PACKAGE_VERSION=99.0.0.0 >>"$work/cpack.log" 2>&1) ||
  fail "cpack of a later version: $(tail -5 "$work/cpack.log")"
first=$(find "$work/first" -maxdepth 1 -name 'Kelvora-*-setup.exe' | head -n 1)
later=$(find "$work/later" -maxdepth 1 -name 'Kelvora-99.0.0.0-*-setup.exe' | head -n 1)
[ -n "$first" ] && [ -n "$later" ] || fail "no installer made"
[ "$(basename "$first")" = "Kelvora-$version-windows-x64-setup.exe" ] ||
  fail "the installer is named $(basename "$first"), not after version $version"
want="$product|$version|$version|$version|$version"
[ "$(version_info "$first")" = "$want" ] ||
  fail "the installer's version information: $(version_info "$first"), wants $want"

"$run" "$first" /S </dev/null >/dev/null 2>&1 || fail "the silent install failed"
drive=$KELVORA_WINEPREFIX/drive_c
folder="$drive/Program Files/Kelvora"
program="$folder/Kelvora成本核算与报价助手.exe"
[ -f "$program" ] && [ -f "$folder/kelvora-quote.exe" ] && [ -f "$folder/uninstall.exe" ] ||
  fail "not installed into Program Files\\Kelvora: $(ls "$folder" 2>&1 | head -5)"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut $title"
grep -qa 'Kelvora' "$shortcut" || fail "the shortcut does not lead to the program"
classes='HKLM\Software\Classes'
open=$(reg "$classes\Kelvora.Quotation.1\shell\open\command" /ve)
[[ $open == *'"C:\Program Files\Kelvora\Kelvora成本核算与报价助手.exe" "%1"'* ]] || fail "open verb: $open"
[[ $(reg "$classes\Kelvora.Quotation.1" /ve) == *'Kelvora 报价单'* ]] || fail "no file type name"
[[ $(reg "$classes\.kvq" /ve) == *Kelvora.Quotation.1* ]] || fail "no .kvq association"
apps='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora'
entry=$(reg "$apps")
for value in DisplayName DisplayVersion Publisher DisplayIcon HelpLink EstimatedSize UninstallString \
  QuietUninstallString; do
  [[ $entry == *" $value "* ]] || fail "the Apps entry lacks $value: $entry"
done
[[ $entry == *"DisplayName    REG_SZ    $title"* ]] || fail "the Apps entry is not named $title: $entry"
# Apps names the product and its version as the installed programs do.
shown="$(reg_text "$apps" DisplayName)|$(reg_text "$apps" DisplayVersion)"
[ "$shown" = "$product|$version" ] || fail "the Apps entry shows $shown, wants $product|$version"
for installed in "$program" "$folder/kelvora-quote.exe"; do
  [ "$(version_info "$installed")" = "$want" ] ||
    fail "$(basename "$installed") as installed: $(version_info "$installed"), wants $want"
done

# A quotation opened through its association, as a double-click does.
quotation="$work/报价 单.kvq"
printf '{"format": "kelvora-quotation", "version": 1, "fields": {"TxtWireWg": "2"}}' >"$quotation"
"$run" start /unix "$quotation" </dev/null >/dev/null 2>&1 &
timeout 60 xdotool search --sync --onlyvisible --name "报价 单.kvq - $title" >/dev/null ||
  fail "the quotation did not open in a window titled with its name"
stop

# A later version replaces the first: one folder, one entry, its version.
"$run" "$later" /S </dev/null >/dev/null 2>&1 || fail "the later install failed"
[ "$(reg_text "$apps" DisplayVersion)" = 99.0.0.0 ] || fail "the Apps entry is not the later version"
[ "$(reg 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | grep -c "DisplayName    REG_SZ    $title")" -eq 1 ] ||
  fail "two entries in Apps"
[ "$(find "$drive" -name 'Kelvora成本核算与报价助手.exe' | wc -l)" -eq 1 ] || fail "two copies installed"

# The silent uninstall: nothing of ours left.
"$run" "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstall failed"
# The uninstaller runs on from a copy of itself: its last step removes the
# Apps entry.
for _ in $(seq 60); do
  [ -e "$folder" ] || [ -n "$(reg "$apps")" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "left in Program Files: $(find "$folder" | head -5)"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
[ -z "$(reg "$classes\Kelvora.Quotation.1")" ] || fail "the file type is left"
[ -z "$(reg "$classes\.kvq" /s | grep Kelvora)" ] || fail "the association is left"
[ -z "$(reg "$apps")" ] || fail "the Apps entry is left"
stop
echo "PASS: $(basename "$first") ($(du -k "$first" | cut -f1) KiB) installed silently with its shortcut, association and Apps entry; a quotation opened through the association; a later version replaced it; the silent uninstall left nothing"
