#!/usr/bin/env bash
# The built program in a real X server: it starts, maps one window whose
# client area is 361 x 505 pixels below the menu bar, takes keystrokes, shows
# the recalculated quotation, and ends when its window is closed; with no
# display at all it says so in one line and exits with status 1.
# Usage: KELVORA_WINDOW_TITLE=TITLE e2e_xvfb.sh PATH-TO-KELVORA
set -euo pipefail
program=$1
title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

pid=""
fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
source "$(dirname "$0")/e2e_steps.sh"

# Without any display it says so in one line and fails cleanly.
status=0
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "without a display: exit status $status"
[ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] && [[ $message == *DISPLAY* ]] ||
  fail "without a display it said: $message"

# A display that is not there, in each form, is one line naming it and
# status 1, never an abort.
long_display=$(head -c 60000 /dev/zero | tr '\0' x)
while IFS='|' read -r case settings named; do
  status=0
  # shellcheck disable=SC2086
  message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${settings//LONG/$long_display} \
    "$program" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 1 ] || fail "$case: exit status $status"
  [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] && [[ $message == *"$named"* ]] &&
    [ "${#message}" -lt 400 ] || fail "$case: it said: ${message:0:400}"
done <<'CASES'
a display with no server|DISPLAY=:7919|:7919
a Wayland display alone|WAYLAND_DISPLAY=wayland-7919|wayland-7919
a platform that does not exist|QT_QPA_PLATFORM=nosuchplatform|nosuchplatform
a display name of 60 KB|DISPLAY=LONG|xxxxxxxx…
CASES

# At three times the scale the window is larger than the screen: its
# corner, and with it the menu bar, stays on the screen.
QT_SCALE_FACTOR=3 "$program" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1) ||
  fail "no window mapped at scale 3"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "at scale 3 the window's corner is at $X,$Y"
kill "$pid"
wait "$pid" 2>/dev/null || true

"$program" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1) ||
  fail "no window mapped"
[ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -eq 1 ] || fail "more than one window"

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 361 ] || fail "width $WIDTH"
menu=$((HEIGHT - 505))
[ "$menu" -ge 10 ] && [ "$menu" -le 40 ] || fail "height $HEIGHT: no 505-pixel client area below a menu bar"

xdotool windowfocus --sync "$wid"
quote_two_of_the_first_row

# 关于, the third command, opens the about box; the program runs on with it
# after 关闭, the second, closes the main window, and ends when it closes.
xdotool mousemove --window "$wid" 98 $((menu / 2)) click 1
about=$(timeout 10 xdotool search --sync --onlyvisible --name '关于 Kelvora' | head -n 1) ||
  fail "no about box"
xdotool mousemove --window "$wid" 60 $((menu / 2)) click 1
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "ended while the about box was open"
xdotool windowfocus --sync "$about"
xdotool key Escape
wait_for_end "$pid"
wait "$pid" || fail "exit status $?"

# kelvora FILE opens the quotation at start-up, exactly as kept: its typed
# home quotation is not recalculated. Enter along the entry chain reaches it.
file=$(mktemp --suffix=.kvq)
trap 'rm -f "$file"' EXIT
printf '{"format": "kelvora-quotation", "version": 1, "fields": {"TxtRMBCost": "777"}}' >"$file"
"$program" "$file" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1) ||
  fail "no window mapped for a file"
xdotool windowfocus --sync "$wid"
xdotool key --delay 30 Tab
for _ in $(seq 18); do xdotool key --delay 20 Return; done
xdotool key ctrl+c
sleep 0.5
quote=$(timeout 5 xclip -o -selection clipboard || true)
[ "$quote" = "777" ] || fail "the opened file's home quotation shows '$quote', not 777"

# A second start with the same file, by another path, hands it to the
# running program and ends; a third with another file opens it there, in a
# window of its own.
status=0
timeout 20 "$program" "$(dirname "$file")/./$(basename "$file")" || status=$?
[ "$status" -eq 0 ] || fail "a second start with the open file: status $status"
[ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -eq 1 ] ||
  fail "a second start with the open file made another window"
other=$(mktemp --suffix=.kvq)
trap 'rm -f "$file" "$other"' EXIT
cp "$file" "$other"
timeout 20 "$program" "$other" || fail "a start with another file: status $?"
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -eq 2 ] && break
  sleep 0.2
done
[ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -eq 2 ] ||
  fail "a start with another file: not a second window of the running program"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "PASS: started, took keystrokes, quoted 162, ran on with the about box, ended when both closed; opened a file given on the command line; a second start handed its files to the running program; without a display or with one out of reach, one line and status 1; on the screen at scale 3"
