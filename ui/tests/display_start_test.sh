#!/usr/bin/env bash
# The window's start on a display it cannot use is one line on standard
# error and exit status 1, within the bound of the start (shortened here
# through KELVORA_DISPLAY_TIMEOUT_MS): a display on TCP that takes the
# connection and never answers, and an X server that refuses a client
# without its cookie. Given the cookie, the program starts, says what was
# said during its start, and runs on past the bound.
# Usage: display_start_test.sh PATH-TO-KELVORA PATH-TO-SILENT-DISPLAY
set -euo pipefail
program=$1
silent=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
now_ms() { date +%s%3N; }
said() { head -c 400 "$work/said"; }

# wait_for_line FILE: its first line, once there (the number of a display).
wait_for_line() {
  for _ in $(seq 100); do
    [ -s "$1" ] && { head -n 1 "$1"; return; }
    sleep 0.1
  done
  fail "nothing in $1"
}

# one_line CASE WORDS VAR=VALUE...: started with the settings, the program
# ends with status 1 and one line saying WORDS; $elapsed is its time in ms.
one_line() {
  local case=$1 words=$2 status=0 start
  shift 2
  start=$(now_ms)
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout 60 "$program" >/dev/null 2>"$work/said" ||
    status=$?
  elapsed=$(($(now_ms) - start))
  [ "$status" -eq 1 ] || fail "$case: exit status $status; it said: $(said)"
  [ "$(wc -l <"$work/said")" -eq 1 ] && grep -qF -- "$words" "$work/said" ||
    fail "$case: it said: $(said)"
}

# A display that never answers; it ends with this script, whose descriptor
# 9 holds its standard input open.
mkfifo "$work/hold"
"$silent" <"$work/hold" >"$work/silent" &
pids+=($!)
exec 9>"$work/hold"
n=$(wait_for_line "$work/silent")
one_line "a display that never answers" "显示 127.0.0.1:$n 在 0.5 秒内没有应答" \
  DISPLAY="127.0.0.1:$n" KELVORA_DISPLAY_TIMEOUT_MS=500
[ "$elapsed" -lt 4000 ] || fail "a display that never answers: it took $elapsed ms"

# An X server that admits only the holders of its cookie (it takes every
# cookie of its file, whatever display the file names; a client looks for
# the cookie of the display it asks for).
cookie=$(mcookie)
xauth -q -f "$work/server-cookie" add :0 . "$cookie" 2>/dev/null
Xvfb -displayfd 8 -auth "$work/server-cookie" -nolisten tcp 8>"$work/xvfb" 2>"$work/xvfb.log" &
pids+=($!)
d=$(wait_for_line "$work/xvfb")
xauth -q -f "$work/cookie" add ":$d" . "$cookie" 2>/dev/null
one_line "an X server that refuses the client" "无法连接显示 :$d / cannot reach the display :$d" \
  DISPLAY=":$d" XAUTHORITY="$work/none"

# With the cookie it starts: what the toolkit said during the start (its
# runtime folder) and what the font configuration wrote are said, and the
# watch of the start does not end it later.
start=$(now_ms)
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR DISPLAY=":$d" XAUTHORITY="$work/cookie" \
  FONTCONFIG_FILE="$work/none.conf" KELVORA_DISPLAY_TIMEOUT_MS=1000 "$program" 2>"$work/said" &
pid=$!
pids+=("$pid")
DISPLAY=":$d" XAUTHORITY="$work/cookie" timeout 30 \
  xdotool search --sync --onlyvisible --name 'Kelvora成本预算与报价助手' >/dev/null ||
  fail "with the cookie no window mapped; it said: $(said)"
rest=$((1500 - ($(now_ms) - start)))
[ "$rest" -le 0 ] || sleep "$(printf '0.%03d' "$rest")"
kill -0 "$pid" 2>/dev/null || fail "with the cookie it ended after its start; it said: $(said)"
grep -q "XDG_RUNTIME_DIR" "$work/said" || fail "the toolkit's start-up message was lost: $(said)"
grep -q "Fontconfig" "$work/said" || fail "what was written to standard error was lost: $(said)"
echo "PASS: each display the program cannot use is one line and status 1"
