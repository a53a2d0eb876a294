#!/usr/bin/env bash
# Nothing typed more than two seconds before a crash is lost: the program is
# killed (SIGKILL) at a random moment while text is being typed into the
# first field; its next start asks whether to recover, Enter answers 恢复,
# and the field holds at least what had been typed two seconds before the
# kill (and never more than was typed). After a normal close no copy is
# left, and the next start asks nothing.
# Usage: KELVORA_WINDOW_TITLE=TITLE e2e_recovery.sh PATH-TO-KELVORA [KILLS]
set -euo pipefail
program=$1
kills=${2:-20}

if [ -z "${KELVORA_IN_XVFB:-}" ]; then
  export KELVORA_IN_XVFB=1
  exec xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" "$@"
fi

data=$(mktemp -d)
typist=""
pid=""
trap 'kill -9 $pid $typist 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data
fail() {
  echo "FAIL: $*"
  exit 1
}

title=${KELVORA_WINDOW_TITLE:?the window title, from the test environment}
letters=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
slack=0.5 # seconds for the X server to deliver a key and the copy to be written
log=$data/typed  # when each character was typed, one line each

# Starts the program and finds its window; the X server may refuse a
# connection for a moment while it clears those of the program just killed.
start() {
  "$program" &
  pid=$!
  local try
  for try in 1 2 3; do
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1) &&
      [ -n "$wid" ] && return 0
    sleep 1
  done
  fail "no window"
}

# Answers the question of the copy a kill left, with Enter.
recover() {
  local box
  box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Kelvora$' | head -n 1) ||
    fail "$1: nothing offered to recover"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  sleep 0.5
}

# The first field's text, through the clipboard.
first_field() {
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  timeout 5 xclip -o -selection clipboard || true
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

killed_at=""
for round in $(seq "$kills"); do
  start
  if [ -n "$killed_at" ]; then
    recover "round $round"
    got=$(first_field)
    # Every character sent more than two seconds before the kill.
    least=$(awk -v k="$killed_at" -v s="$slack" '$1 <= k - 2 - s { n++ } END { print n + 0 }' "$log")
    [[ $text == "$got"* ]] || fail "round $round: recovered '$got', not what was typed"
    [ "${#got}" -ge "$least" ] ||
      fail "round $round: recovered ${#got} characters; $least were typed two seconds before the kill"
  fi
  # Type over the first field at one character a step, a text of the
  # round's own, and kill the program at a random moment 3.5 to 5 seconds on.
  text="R${round}-$letters"
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+a
  typist_loop &
  typist=$!
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 3.5 + 1.5 * r / 32767 }')"
  killed_at=$(now)
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  kill "$typist" 2>/dev/null || true
  wait "$typist" 2>/dev/null || true
  typist=""
done

# The last kill's copy, then a normal close: nothing left, nothing asked.
start
recover "after the last kill"
eval "$(xdotool getwindowgeometry --shell "$wid")"
menu=$((HEIGHT - 505))
xdotool mousemove --window "$wid" 60 $((menu / 2)) click 1
wait "$pid" || fail "exit status $? after 关闭"
[ -z "$(find "$data" -name '*.kvq')" ] || fail "a copy is left after a normal close"
start
sleep 2
if xdotool search --onlyvisible --name '^Kelvora$' >/dev/null; then fail "asked after a normal close"; fi
kill "$pid"
echo "PASS: $kills kills while typing, each recovered with Enter to within two seconds; no copy after a normal close"
