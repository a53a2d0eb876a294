#!/usr/bin/env bash
# Makes ui/start_order.txt anew: the functions of the window's executable
# that a start runs (to the window shown and a few seconds after), by their
# linker names, which the link lays out first and together.
# Usage: scripts/start_order.sh [BUILD_DIR]   (default: build)
# Needs valgrind, xdotool and xvfb-run; the window is run once under callgrind, with
# an empty home folder so that nothing of the user's own is read, and an
# empty temporary folder for its session link, so that a window the user
# has open does not take the start over. With no XDG_RUNTIME_DIR the
# toolkit says so at its start, as it does where a desktop sets none: the
# handling of such start-up messages is in the list too.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/ui/kelvora
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
# Profiled in two parts: up to the window's first showing (callgrind dumps
# what ran so far once the window is on the screen), then to the register
# come up, when a signal ends it. The first part's functions go first.
cat > "$work/run.sh" <<'RUN'
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$1/profile" "$2" >/dev/null 2>&1 &
program=$!
timeout 120 xdotool search --sync --onlyvisible --class kelvora >/dev/null 2>&1
callgrind_control -d "$program" >/dev/null 2>&1
sleep 20
kill -TERM "$program"
wait "$program"
RUN
env -u XDG_RUNTIME_DIR HOME="$work/home" TMPDIR="$work" xvfb-run -a \
  bash "$work/run.sh" "$work" "$program" >/dev/null 2>&1 || true
parts=("$work"/profile.* "$work"/profile)
[ -s "${parts[0]}" ] || { echo "callgrind wrote no profile" >&2; exit 1; }
object=$(realpath "$program")
functions() {
  callgrind_annotate --threshold=100 "$@" |
    sed -n "s|^ *[0-9,]\+ ([^)]*) \+[^:]*:\([^ ]\+\) \[$object\]\$|\1|p" |
    grep -v '^0x' | LC_ALL=C sort -u
}
functions "${parts[0]}" > "$work/shown"
for part in "${parts[@]}"; do functions "$part"; done | LC_ALL=C sort -u |
  LC_ALL=C comm -23 - "$work/shown" > "$work/after"
cat "$work/shown" "$work/after" > ui/start_order.txt
echo "ui/start_order.txt: $(wc -l < "$work/shown") functions to the window shown, $(wc -l < "$work/after") after"
