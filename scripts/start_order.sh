#!/usr/bin/env bash
# Makes ui/start_order.txt anew: the functions of the window's executable
# that a start runs (to the window shown and a few seconds after), by their
# linker names, which the link lays out first and together.
# Usage: scripts/start_order.sh [BUILD_DIR]   (default: build)
# Needs valgrind and xvfb-run; the window is run once under callgrind, with
# an empty home folder so that nothing of the user's own is read.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/ui/kelvora
[ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
# Ended by a signal once it has shown its window and the register has come
# up; callgrind writes what ran until then.
HOME=$work/home XDG_RUNTIME_DIR=$work xvfb-run -a \
  timeout -s TERM 30 valgrind --tool=callgrind --demangle=no \
  --callgrind-out-file="$work/profile" "$program" >/dev/null 2>&1 || true
[ -s "$work/profile" ] || { echo "callgrind wrote no profile" >&2; exit 1; }
object=$(realpath "$program")
callgrind_annotate --threshold=100 "$work/profile" |
  sed -n "s|^ *[0-9,]\+ ([^)]*) \+[^:]*:\([^ ]\+\) \[$object\]\$|\1|p" |
  grep -v '^0x' | LC_ALL=C sort -u > ui/start_order.txt
echo "ui/start_order.txt: $(wc -l < ui/start_order.txt) functions"
