#!/usr/bin/env bash
# Nothing typed more than the recovery delay before a crash is lost, and
# every crashed window comes back:
# - the program is killed (SIGKILL) at a random moment while text is being
#   typed into the first field; its next start asks whether to recover,
#   Enter answers 恢复, and the field holds at least what had been typed a
#   delay before the kill (and never more than was typed);
# - two programs killed together both come back, in two windows of the next
#   start (two questions, two 恢复); closing one window leaves the program
#   running, closing the other ends it;
# - a program killed one second after 恢复, before its window has written a
#   copy of its own, offers the sheet again;
# - after a normal close no copy is left, and the next start asks nothing.
# The program is the test build, which takes its recovery delay from
# KELVORA_TEST_RECOVERY_DELAY_MS. The kill moments are printed; setting
# KELVORA_E2E_KILL_MOMENTS to them replays a run.
# Usage: KELVORA_WINDOW_TITLE=TITLE e2e_recovery.sh PATH-TO-KELVORA-UNDER-TEST [KILLS]
set -euo pipefail
program=$1
kills=${2:-6}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

data=$(mktemp -d)
typist=""
pids=()
trap 'kill -9 ${pids[*]:-} $typist 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data
delay=1 # seconds
export KELVORA_TEST_RECOVERY_DELAY_MS=$((delay * 1000))
moments=${KELVORA_E2E_KILL_MOMENTS:-$(awk -v n="$kills" -v seed="$RANDOM" \
  'BEGIN { srand(seed); for (i = 0; i < n; i++) printf "%s%.2f", i ? " " : "", 1.5 + 1.5 * rand() }')}
echo "kill moments (s after typing starts): $moments"
echo "replay: KELVORA_E2E_KILL_MOMENTS=\"$moments\" bash $0 $program"
fail() {
  echo "FAIL: $*"
  echo "replay: KELVORA_E2E_KILL_MOMENTS=\"$moments\" bash $0 $program"
  exit 1
}

title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}
letters=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
slack=0.5 # seconds for the X server to deliver a key and the copy to be written
log=$data/typed  # when each character was typed, one line each

# Starts the program and finds its window ($pid, $wid): the window of that
# process with the title (--all: xdotool matches any one condition by
# default); the X server may refuse a connection for a moment while it
# clears those of the program just killed.
start() {
  "$program" &
  pid=$!
  pids+=("$pid")
  local try
  for try in 1 2 3; do
    wid=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" --name "$title" 2>/dev/null |
      head -n 1) && [ -n "$wid" ] && return 0
    sleep 1
  done
  fail "no window"
}

# The windows of the program $pid, one a line.
windows() { xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null || true; }

# Answers the question of a copy a kill left, with Enter.
recover() {
  local box
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Kelvora$' | head -n 1) ||
    fail "$1: nothing offered to recover"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  sleep 0.5
}

# The first field's text in window $1 (default $wid), through the clipboard.
first_field() {
  xdotool windowfocus --sync "${1:-$wid}"
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard || true
}

# Types $2 over the first field of window $1.
type_into() {
  xdotool windowfocus --sync "$1"
  xdotool key ctrl+a
  xdotool type "$2"
}

# Clicks 关闭 in the menu bar of window $1.
close_window() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local menu=$((HEIGHT - 505))
  xdotool mousemove --window "$1" 60 $((menu / 2)) click 1
}

killed() {
  kill -9 "$@"
  local p
  for p in "$@"; do wait "$p" 2>/dev/null || true; done
}

now() { date +%s.%N; }

# Types the text over the first field, one character at a time, noting
# when each was sent.
typist_loop() {
  local i
  : >"$log"
  for ((i = 0; i < ${#text}; i++)); do
    xdotool type "${text:i:1}"
    now >>"$log"
    sleep 0.1
  done
}

# What the window holds after 恢复: every character sent more than a delay
# before the kill, and nothing that was not typed.
check_round() {
  local got least
  got=$(first_field)
  least=$(awk -v k="$killed_at" -v d="$delay" -v s="$slack" \
    '$1 <= k - d - s { n++ } END { print n + 0 }' "$log")
  [[ $text == "$got"* ]] || fail "round $round: recovered '$got', not what was typed"
  [ "${#got}" -ge "$least" ] ||
    fail "round $round: recovered ${#got} characters; $least were typed a delay before the kill"
}

killed_at=""
round=0
for moment in $moments; do
  start
  if [ -n "$killed_at" ]; then
    recover "round $round"
    check_round
  fi
  round=$((round + 1))
  # Type over the first field at one character a step, a text of the
  # round's own, and kill the program at the round's moment.
  text="R${round}-$letters"
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+a
  typist_loop &
  typist=$!
  sleep "$moment"
  killed_at=$(now)
  killed "$pid"
  kill "$typist" 2>/dev/null || true
  wait "$typist" 2>/dev/null || true
  typist=""
done
start
recover "after the last kill"
check_round
close_window "$wid"
wait "$pid" || fail "exit status $? after 关闭"

# Two programs killed together: both sheets come back, each in a window.
start
first=$pid first_wid=$wid
type_into "$first_wid" AAAA
# A start in the same session would hand over to the first program: this
# one is of a session of its own, as another login of the user's is.
mkdir -m 700 "$data/other-session"
XDG_RUNTIME_DIR=$data/other-session start
type_into "$wid" BBBB
sleep $((delay + 1))
killed "$first" "$pid"
start
recover "two killed: the first"
recover "two killed: the second"
mapfile -t both < <(windows)
[ "${#both[@]}" -eq 2 ] || fail "two killed: ${#both[@]} windows after two 恢复"
got=$(for w in "${both[@]}"; do first_field "$w"; echo; done | sort | tr '\n' ' ')
[ "$got" = "AAAA BBBB " ] || fail "two killed: the windows hold '$got'"
close_window "${both[0]}"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "closing one of two windows ended the program"
[ "$(windows | wc -l)" -eq 1 ] || fail "two killed: not one window left after 关闭"
close_window "${both[1]}"
wait "$pid" || fail "exit status $? after closing the last window"

# Killed a second after 恢复, before the window's own first copy (its delay
# a minute): the copy it took over is offered again.
start
type_into "$wid" KEEPME
sleep $((delay + 1))
killed "$pid"
KELVORA_TEST_RECOVERY_DELAY_MS=60000 start
recover "before the kill after 恢复"
sleep 1
killed "$pid"
start
recover "after the kill after 恢复"
got=$(first_field)
[ "$got" = KEEPME ] || fail "killed after 恢复: the copy holds '$got'"

# Then a normal close: nothing left, nothing asked.
close_window "$wid"
wait "$pid" || fail "exit status $? after 关闭"
[ -z "$(find "$data" -name '*.kvq')" ] || fail "a copy is left after a normal close"
start
sleep 2
if xdotool search --onlyvisible --name '^Kelvora$' >/dev/null; then fail "asked after a normal close"; fi
kill "$pid"
echo "PASS: $round kills while typing, each recovered with Enter to within the delay; two programs killed together both recovered; a kill after 恢复 offers again; no copy after a normal close"
