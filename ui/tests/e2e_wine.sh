#!/usr/bin/env bash
# The Windows program under Wine, on Qt's windows platform, in a real X
# server: its version information names its file, and it opens one window titled as on Linux, active, whose client area
# is 361 pixels wide and 505 high below the menu bar; it takes keystrokes
# without being clicked first and shows the recalculated quotation; closing
# the window ends it. A screenshot of the window is left in SHOT. Then the
# same at 150 % (Windows' 144 dpi): the window, aware of the monitor's DPI
# through its manifest and Qt, is laid out 1.5 times as large, not
# stretched, and takes the same keystrokes.
# Usage: KELVORA_WINDOW_TITLE=TITLE e2e_wine.sh WINE-RUN PROGRAM.exe WIN-PROBE.exe SHOT.png
set -euo pipefail
run=$1 program=$2 probe=$3 shot=$4
title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi
# The Wine server keeps the display it was started with: this test has one
# of its own.
export KELVORA_WINEPREFIX=${KELVORA_E2E_PREFIX:-$(dirname "$shot")/wineprefix-e2e}
export QT_QPA_PLATFORM=windows

fail() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null || true
  WINEPREFIX=$KELVORA_WINEPREFIX wineserver -k 2>/dev/null || true
  exit 1
}
source "$(dirname "$0")/e2e_steps.sh"

winpath="Z:${program//\//\\}"
mapfile -t version < <("$run" "$probe" version "$winpath" </dev/null 2>/dev/null | tr -d '\r')
[ "${version[0]:-}" = "$(basename "$program")" ] ||
  { echo "FAIL: version information names '${version[0]:-}', the file is $(basename "$program")"; exit 1; }
[ "${version[2]:-}" = "$title" ] || { echo "FAIL: file description '${version[2]:-}'"; exit 1; }
[[ ${version[3]:-} == "© "[0-9][0-9][0-9][0-9]" ${version[4]:-}" && -n ${version[4]:-} ]] ||
  { echo "FAIL: copyright '${version[3]:-}' of company '${version[4]:-}'"; exit 1; }

# The program's window at the screen's scale: client width WIDTH, the area
# below the menu bar AREA high; active, quoting at once, ended by Alt+F4.
window_at() {
  local want_width=$1 want_area=$2
  "$run" "$program" </dev/null >/dev/null 2>&1 &
  pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null || fail "no window mapped"
  read -r count width height active < <("$run" "$probe" window "$title" </dev/null 2>/dev/null | tr -d '\r')
  [ "$count" -eq 1 ] || fail "$count windows titled $title"
  [ "$active" -eq 1 ] || fail "the window opened inactive"
  [ "$width" -eq "$want_width" ] || fail "client width $width, wants $want_width"
  menu=$((height - want_area))
  [ "$menu" -ge 10 ] && [ "$menu" -le 60 ] ||
    fail "client height $height: no $want_area-pixel area below a menu bar"

  # Straight away, with no click.
  quote_two_of_the_first_row
  [ -z "${3:-}" ] || import -window root "$3" || fail "no screenshot"

  # Alt+F4 closes the window, and the program ends with it.
  xdotool key alt+F4
  wait_for_end "$pid"
  wait "$pid" || fail "exit status $?"
}

dpi() {
  "$run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
  # The server keeps the DPI it started with.
  WINEPREFIX=$KELVORA_WINEPREFIX wineserver -k 2>/dev/null || true
}
dpi 96
window_at 361 505 "$shot"
# 361 x 505 logical pixels at a scale of 1.5, each edge rounded as Qt does.
dpi 144
window_at 542 758
dpi 96
echo "PASS: version information names the file; one active window, 361 x 505 below the menu at 100 % and 542 x 758 at 150 %, quoted 162 at once, ended when closed; screenshot $shot"
