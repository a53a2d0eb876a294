#!/usr/bin/env bash
# The installer as an administrator deploys it, in a fresh Wine prefix that
# knows nothing of the build, its pages driven as a user clicks them; the
# installer is DPI-aware and made for Windows 10 and 11 (its manifest):
# - on a Windows older than 10 (Wine pretending to be Windows 7) it says so
#   and installs nothing, with exit status 4 when silent;
# - a fresh install offers Program Files\Kelvora; Cancel leaves nothing;
# - a silent install into a folder of the user's (C:\Tools\Kelvora), asked
#   to put it on the user's PATH, installs the programs, signed with a
#   certificate made for the test and time-stamped, a Start-menu shortcut, the .kvq
#   association, App Paths for both programs, the folder at the end of the
#   user's Path (its other entries and its type kept) and an entry in Apps
#   whose name and version are those of the installer and of the programs as
#   Windows reads their version information; a quotation whose name has
#   Chinese and a blank opens through the association;
# - an installer numbered higher names both versions on its welcome page,
#   skips the folder page, and Cancel on its first page or on its last page
#   before installing leaves the installed version working; silently it
#   upgrades in place, in the user's folder, keeping a recovery copy, its
#   Path entry taken out by the old version and put back at the end;
# - the older installer over the newer version asks, and No (or silently)
#   refuses with exit status 3, changing nothing;
# - the silent uninstall leaves nothing of ours behind but a Path too long
#   to edit whole, kept as it was; the empty data folder goes, the user's
#   settings stay.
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
stamps=""
stop() {
  WINEPREFIX=$KELVORA_WINEPREFIX wineserver -k 2>/dev/null || true
  [ -z "$stamps" ] || kill "$stamps" 2>/dev/null || true
}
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

# A user's Path value of the given type ("REG_EXPAND_SZ|TEXT"), empty when
# there is none.
user_path() {
  reg 'HKCU\Environment' /v Path | sed -n 's/^ *Path    \(REG_[A-Z_]*\)    /\1|/p'
}
# Waits for the installer's window to show TEXT; page holds its texts.
installer_title="$product 安装"
page_with() {
  for _ in $(seq 120); do
    page=$("$run" "$probe" texts "$installer_title" </dev/null 2>/dev/null | tr -d '\r') || true
    [[ $page != *"$1"* ]] || return 0
    sleep 0.5
  done
  fail "the installer never showed '$1'; it showed: ${page:-no window}"
}
click() {
  "$run" "$probe" click "$installer_title" "$1" </dev/null >/dev/null 2>&1 || fail "no button $1 to press"
}
# Starts an installer with its pages; finished waits for it to end, its
# exit status in installer_status.
start_installer() {
  "$run" "$@" </dev/null >/dev/null 2>&1 &
  installer=$!
}
finished() {
  installer_status=0
  timeout 60 tail --pid="$installer" -f /dev/null || fail "the installer did not end"
  wait "$installer" || installer_status=$?
}
# A file's signature verifies against the test's certificate, and its time
# stamp against the test's time-stamp server.
signed() {
  osslsigncode verify -CAfile "$work/signer.pem" -TSA-CAfile "$work/stamps/tsa.pem" -in "$1" \
    >"$work/verify.log" 2>&1 && grep -q 'Timestamp Server Signature verification: ok' "$work/verify.log"
}

# A certificate of the maker's, made for the test: the first installer is
# signed with it, its password given as a release build gets it, and time
# stamped by a server of the test's own on the loopback address.
mkdir "$work/stamps"
python3 "$(dirname "$0")/test_timestamp_server.py" "$work/stamps" 300 &
stamps=$!
for _ in $(seq 100); do
  [ -f "$work/stamps/url" ] || sleep 0.1
done
[ -f "$work/stamps/url" ] || fail "the time-stamp server did not start"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/signer.key" -out "$work/signer.pem" -days 2 \
  -subj "/CN=Kelvora test signer" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1 || fail "no test certificate"
export KELVORA_SIGN_PASSWORD="pass word;'\"\$x"
openssl pkcs12 -export -inkey "$work/signer.key" -in "$work/signer.pem" -out "$work/signer.p12" \
  -passout env:KELVORA_SIGN_PASSWORD || fail "no PKCS#12 file"
(cd "$build" && cpack -G NSIS64 -B "$work/first" -D "CPACK_KELVORA_SIGN_PKCS12=$work/signer.p12" \
  -D "CPACK_KELVORA_SIGN_TIMESTAMP_URL=$(cat "$work/stamps/url")" >"$work/cpack-first.log" 2>&1) &
first_pack=$!
(cd "$build" && cpack -G NSIS64 -B "$work/later" -D CPACK_PACKAGE_VERSION=99.0.0.0 -D CPACK_KELVORA_SIGN_PKCS12= \
  >"$work/cpack-later.log" 2>&1) || fail "cpack of a later version: $(tail -5 "$work/cpack-later.log")"
wait "$first_pack" || fail "cpack: $(tail -5 "$work/cpack-first.log")"
unset KELVORA_SIGN_PASSWORD
kill "$stamps" 2>/dev/null || true
first=$(find "$work/first" -maxdepth 1 -name 'Kelvora-*-setup.exe' | head -n 1)
later=$(find "$work/later" -maxdepth 1 -name 'Kelvora-99.0.0.0-*-setup.exe' | head -n 1)
[ -n "$first" ] && [ -n "$later" ] || fail "no installer made"
[ "$(basename "$first")" = "Kelvora-$version-windows-x64-setup.exe" ] ||
  fail "the installer is named $(basename "$first"), not after version $version"
want="$product|$version|$version|$version|$version"
[ "$(version_info "$first")" = "$want" ] ||
  fail "the installer's version information: $(version_info "$first"), wants $want"

signed "$first" || fail "the signed installer does not verify: $(tail -3 "$work/verify.log")"
# Drawn for the screen's DPI (sharp at 150 %), for Windows 10 and 11.
manifest=$("$run" "$probe" manifest "Z:${first//\//\\}" </dev/null 2>/dev/null | tr -d '\r')
for part in '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'; do
  [[ $manifest == *"$part"* ]] || fail "the installer's manifest lacks $part: ${manifest:-none}"
done
! osslsigncode verify -in "$later" >/dev/null 2>&1 || fail "an installer made without a certificate is signed"

drive=$KELVORA_WINEPREFIX/drive_c
apps='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora'
nothing_installed() {
  [ ! -e "$drive/Program Files/Kelvora" ] && [ ! -e "$drive/Tools/Kelvora" ] && [ -z "$(reg "$apps")" ] ||
    fail "$1: something was installed"
}

# Windows 7 is refused, silently with status 4, and with its message.
"$run" reg add 'HKCU\Software\Wine' /v Version /d win7 /f </dev/null >/dev/null 2>&1
status=0
"$run" "$first" /S </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 4 ] || fail "on Windows 7 the silent install ended with status $status, not 4"
start_installer "$first"
page_with "需要 64 位的 Windows 10 或更高版本"
click 1
finished
[ "$installer_status" -eq 4 ] || fail "on Windows 7 the installer did not stop with status 4"
nothing_installed "on Windows 7"
# Wine 8 itself reports Windows 7; from here on the prefix is Windows 10.
"$run" reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1

# A fresh install: its welcome page names its version, its folder page
# offers Program Files; Cancel there installs nothing.
start_installer "$first"
page_with "安装 $product $version"
click 1
page_with 'C:\Program Files\Kelvora'
click 2
finished
nothing_installed "cancelled"

# The silent install into the user's folder, onto the user's Path.
"$run" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d '%USERPROFILE%\bin;C:\Other' /f \
  </dev/null >/dev/null 2>&1
"$run" "$first" /S /ADDTOPATH '/D=C:\Tools\Kelvora' </dev/null >/dev/null 2>&1 || fail "the silent install failed"
folder="$drive/Tools/Kelvora"
program="$folder/Kelvora成本核算与报价助手.exe"
[ -f "$program" ] && [ -f "$folder/kelvora-quote.exe" ] && [ -f "$folder/uninstall.exe" ] ||
  fail "not installed into C:\\Tools\\Kelvora: $(ls "$folder" 2>&1 | head -5)"
[ ! -e "$drive/Program Files/Kelvora" ] || fail "installed into Program Files as well"
for file in "$program" "$folder/kelvora-quote.exe" "$folder/uninstall.exe"; do
  signed "$file" || fail "$(basename "$file") as installed does not verify: $(tail -3 "$work/verify.log")"
done
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
[ -f "$shortcut" ] || fail "no Start-menu shortcut $title"
grep -qa 'Kelvora' "$shortcut" || fail "the shortcut does not lead to the program"
classes='HKLM\Software\Classes'
open=$(reg "$classes\Kelvora.Quotation.1\shell\open\command" /ve)
[[ $open == *'"C:\Tools\Kelvora\Kelvora成本核算与报价助手.exe" "%1"'* ]] || fail "open verb: $open"
[[ $(reg "$classes\Kelvora.Quotation.1" /ve) == *'Kelvora 报价单'* ]] || fail "no file type name"
[[ $(reg "$classes\.kvq" /ve) == *Kelvora.Quotation.1* ]] || fail "no .kvq association"
app_paths='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths'
for name in kelvora-quote.exe Kelvora成本核算与报价助手.exe kelvora.exe; do
  target=kelvora-quote.exe
  [ "$name" = kelvora-quote.exe ] || target=Kelvora成本核算与报价助手.exe
  [[ $(reg "$app_paths\\$name" /ve) == *"REG_SZ    C:\Tools\Kelvora\\$target" ]] &&
    [ "$(reg_text "$app_paths\\$name" Path)" = 'C:\Tools\Kelvora' ] ||
    fail "App Paths of $name: $(reg "$app_paths\\$name")"
done
[ "$(user_path)" = 'REG_EXPAND_SZ|%USERPROFILE%\bin;C:\Other;C:\Tools\Kelvora' ] ||
  fail "the user's Path after the install: $(user_path)"
entry=$(reg "$apps")
for value in DisplayName DisplayVersion Publisher DisplayIcon HelpLink EstimatedSize UninstallString \
  QuietUninstallString; do
  [[ $entry == *" $value "* ]] || fail "the Apps entry lacks $value: $entry"
done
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

# The installed version still works, as it was.
still_installed() {
  [ "$(reg_text "$apps" DisplayVersion)" = "$version" ] || fail "$1: the Apps entry is $(reg_text "$apps" DisplayVersion)"
  [ "$(version_info "$program")" = "$want" ] || fail "$1: the program is $(version_info "$program")"
  local help status=0
  help=$("$run" "$folder/kelvora-quote.exe" --help </dev/null 2>/dev/null | tr -d '\r') || status=$?
  [ "$status" -eq 0 ] && [[ $help == *kelvora-quote* ]] || fail "$1: kelvora-quote --help ended with $status: $help"
}

# The later installer asks first: its welcome page names both versions, and
# Cancel on it leaves the installed version.
start_installer "$later"
page_with "99.0.0.0"
[[ $page == *"已安装的版本：$version（在 C:\Tools\Kelvora）"* ]] || fail "the welcome page: $page"
click 2
finished
still_installed "cancelled on the welcome page"
# The next page is the last before installing (the folder is the installed
# one's): Cancel there leaves it too.
start_installer "$later"
page_with "99.0.0.0"
click 1
page_with "加入 PATH"
[[ $page != *'Program Files'* ]] || fail "an upgrade offers another folder: $page"
click 2
finished
still_installed "cancelled before installing"

# Silently it upgrades in place; a recovery copy of the user's stays. The
# old version's uninstaller takes its entry out of the Path, wherever the
# user moved it, and the new version puts it back at the end.
"$run" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d '%USERPROFILE%\bin;C:\Tools\Kelvora;C:\Other' /f \
  </dev/null >/dev/null 2>&1
localappdata=$(find "$drive/users" -mindepth 3 -maxdepth 3 -path '*/AppData/Local' ! -path '*/Public/*' | head -n 1)
mkdir -p "$localappdata/Kelvora/recovery"
echo '{}' >"$localappdata/Kelvora/recovery/copy.kvq"
"$run" "$later" /S </dev/null >/dev/null 2>&1 || fail "the silent upgrade failed"
[ "$(reg_text "$apps" DisplayVersion)" = 99.0.0.0 ] || fail "the Apps entry is not the later version"
[ "$(reg_text "$apps" InstallLocation)" = 'C:\Tools\Kelvora' ] || fail "the upgrade moved to $(reg_text "$apps" InstallLocation)"
[ "$(reg 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | grep -c "DisplayName    REG_SZ    $title")" -eq 1 ] ||
  fail "two entries in Apps"
[ "$(find "$drive" -name 'Kelvora成本核算与报价助手.exe' | wc -l)" -eq 1 ] && [ -f "$program" ] || fail "not one copy in C:\\Tools\\Kelvora"
[ "$(user_path)" = 'REG_EXPAND_SZ|%USERPROFILE%\bin;C:\Other;C:\Tools\Kelvora' ] ||
  fail "the user's Path after the upgrade: $(user_path)"
[ -f "$localappdata/Kelvora/recovery/copy.kvq" ] || fail "the upgrade removed a recovery copy"

# The older installer over it asks; No, and silently, change nothing.
status=0
"$run" "$first" /S </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "the silent downgrade ended with status $status, not 3"
start_installer "$first"
page_with "比本安装程序的版本 $version 新"
[[ $page == *"99.0.0.0"* ]] || fail "the downgrade question: $page"
click 7
finished
[ "$installer_status" -eq 3 ] || fail "No to the downgrade did not stop with status 3"
[ "$(reg_text "$apps" DisplayVersion)" = 99.0.0.0 ] || fail "a downgrade was installed"

# The silent uninstall: nothing of ours left, the user's settings kept. A
# Path longer than the uninstaller can edit whole (1,024 characters) is
# left exactly as it is, never cut short.
rm "$localappdata/Kelvora/recovery/copy.kvq"
long_path="$(printf 'C:\\Long\\%04d;' $(seq 100))C:\Tools\Kelvora;C:\Other"
"$run" reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f </dev/null >/dev/null 2>&1
[ "$(user_path)" = "REG_EXPAND_SZ|$long_path" ] || fail "the long Path was not set: $(user_path | head -c 80)"
"$run" reg add 'HKCU\Software\Kelvora\Kelvora' /v language /d zh /f </dev/null >/dev/null 2>&1
"$run" "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstall failed"
# The uninstaller runs on from a copy of itself: its last step removes the
# Apps entry.
for _ in $(seq 60); do
  [ -e "$folder" ] || [ -n "$(reg "$apps")" ] || break
  sleep 0.5
done
[ ! -e "$folder" ] || fail "left in C:\\Tools\\Kelvora: $(find "$folder" | head -5)"
[ -d "$drive/Tools" ] || fail "the uninstaller removed the user's C:\\Tools"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
[ -z "$(reg "$classes\Kelvora.Quotation.1")" ] || fail "the file type is left"
[ -z "$(reg "$classes\.kvq" /s | grep Kelvora)" ] || fail "the association is left"
[ -z "$(reg "$app_paths" /s | grep -i kelvora)" ] || fail "App Paths are left"
[ -z "$(reg "$apps")" ] || fail "the Apps entry is left"
[ "$(user_path)" = "REG_EXPAND_SZ|$long_path" ] || fail "the user's long Path after uninstalling: $(user_path)"
[ ! -e "$localappdata/Kelvora" ] || fail "the empty data folder is left: $(find "$localappdata/Kelvora")"
[ "$(reg_text 'HKCU\Software\Kelvora\Kelvora' language)" = zh ] || fail "the user's settings went"
stop
echo "PASS: $(basename "$first") ($(du -k "$first" | cut -f1) KiB), signed, refused Windows 7; cancelled installs and upgrades left things as they were; installed into the user's folder with its shortcut, association, App Paths, Path entry and Apps entry; a quotation opened through the association; the later version upgraded in place; the downgrade was refused; the silent uninstall left the user's data only"
