#!/usr/bin/env bash
# kelvora-quote --out at scale, against the floor of a durable save: for
# each COUNT, the program re-prices COUNT files (--set, --format csv to
# /dev/null) into a fresh folder and again over the files it wrote, and
# durable_floor writes as many files of the same bytes with as many
# workers (8, as the program's writers) the same two ways, each saved as
# the toolkit saves a file (QSaveFile) and its folder synced, and again
# with QSaveFile alone (no folder sync). The runs alternate, ROUNDS of each
# (default 5), and the medians are printed as files per second, with the
# program's share of each floor.
# Usage: out_bench.sh PROGRAM FLOOR [COUNT...]   (default 1000 2000 5000 10000)
# Environment: ROUNDS; KELVORA_BENCH_DIR, the folder to work in (default TMPDIR or /tmp).
set -euo pipefail
program=$1 floor=$2
shift 2
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 2000 5000 10000)
rounds=${ROUNDS:-5}
workers=8
work=$(mktemp -d "${KELVORA_BENCH_DIR:-${TMPDIR:-/tmp}}/out_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The inputs: one priced sheet, copied under the names the floor writes.
max=0
for n in "${counts[@]}"; do [ "$n" -gt "$max" ] && max=$n; done
mkdir "$work/in" "$work/sample"
"$program" --new --set TxtWirePrice=48 --set TxtWireWg=10.25 --format csv \
  --out "$work/sample" >/dev/null
for ((i = 1; i <= max; i++)); do
  cp "$work/sample/new.kvq" "$work/in/$(printf 'q%05d.kvq' "$i")"
done

# Seconds of one command, as a decimal.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", (b - a) / 1e9 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; }

printf '%8s  %-9s  %12s  %12s  %6s  %12s  %6s\n' files folder kelvora-quote floor share QSaveFile share
for n in "${counts[@]}"; do
  mapfile -t files < <(printf "$work/in/q%05d.kvq\n" $(seq 1 "$n"))
  declare -A times=()
  # Each round into folders of its own, removed only after the count's
  # last round: a removal's work, which the file system may do later,
  # never falls into a timed run.
  for ((r = 0; r < rounds; r++)); do
    mkdir "$work/quote$r" "$work/floor$r" "$work/plain$r"
    sync
    times[quote_fresh]+="$(seconds "$program" --set TxtWirePrice=52 --format csv --out "$work/quote$r" "${files[@]}") "
    sync
    times[floor_fresh]+="$(seconds "$floor" "$work/sample/new.kvq" "$work/floor$r" "$n" "$workers") "
    sync
    times[quote_over]+="$(seconds "$program" --set TxtWirePrice=52 --format csv --out "$work/quote$r" "${files[@]}") "
    sync
    times[floor_over]+="$(seconds "$floor" "$work/sample/new.kvq" "$work/floor$r" "$n" "$workers") "
    sync
    times[plain_fresh]+="$(seconds "$floor" "$work/sample/new.kvq" "$work/plain$r" "$n" "$workers" --no-folder-sync) "
    sync
    times[plain_over]+="$(seconds "$floor" "$work/sample/new.kvq" "$work/plain$r" "$n" "$workers" --no-folder-sync) "
  done
  rm -rf "$work"/quote* "$work"/floor* "$work"/plain*
  sync
  for way in fresh over; do
    q=$(tr ' ' '\n' <<<"${times[quote_$way]}" | grep . | median)
    f=$(tr ' ' '\n' <<<"${times[floor_$way]}" | grep . | median)
    p=$(tr ' ' '\n' <<<"${times[plain_$way]}" | grep . | median)
    [ "$way" = fresh ] && folder=fresh || folder=overwrite
    printf '%8d  %-9s  %12s  %12s  %6s  %12s  %6s\n' "$n" "$folder" "$(rate "$n" "$q")/s" \
      "$(rate "$n" "$f")/s" "$(awk -v f="$f" -v q="$q" 'BEGIN { printf "%.2f", f / q }')" \
      "$(rate "$n" "$p")/s" "$(awk -v f="$p" -v q="$q" 'BEGIN { printf "%.2f", f / q }')"
  done
  unset times
done
