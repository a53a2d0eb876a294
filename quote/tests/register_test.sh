#!/bin/bash
# kelvora-quote and the quotation register, from outside:
#   - with the window's default settings in a fresh home, two quotations
#     saved with offers and one's customer document exported are listed,
#     one 草稿 and one 已发出;
#   - against a PostgreSQL 15 of this test's own: two processes setting the
#     status of one quotation at once, one of them told who changed it; a
#     save while the server is stopped exits 0 and waits in the outbox, and
#     is in the register exactly once after the server is back; a sales
#     user's DELETE fails.
# Usage: register_test.sh KELVORA_QUOTE POSTGRES_SERVER_SH
set -euo pipefail
quote=$1
server=$2
work=$(mktemp -d)
state=$work/postgres
trap 'bash "$server" stop "$state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME" "$work/out" "$work/pdf"
cd "$work"

# The window's defaults: the register in the program's data folder.
"$quote" --new --set TxtWireWg=10 --offer number=A-1 --offer customer=甲 --out out >/dev/null
mv out/new.kvq a.kvq
"$quote" --new --set TxtWireWg=12 --offer number=B-1 --offer customer=乙 --out out --pdf pdf >/dev/null
[ -f "$XDG_DATA_HOME/Kelvora/register.sqlite" ] || fail "no register in the data folder"
list=$("$quote" --list --format csv)
echo "$list" | grep -q '^A-1,1,甲,.*,草稿,' || fail "A-1 not a draft: $list"
echo "$list" | grep -q '^B-1,1,乙,.*,已发出,' || fail "B-1 not sent: $list"
[ "$(echo "$list" | wc -l)" = 3 ] || fail "not two rows: $list"
"$quote" --list --status sent --format json | grep -q '"number": "B-1"' || fail "the status filter"
[ -z "$("$quote" --list --status won --format json)" ] || fail "a won quotation listed"
# The next save of a sent revision is the next revision, and says so.
note=$("$quote" out/new.kvq --set TxtWireWg=13 --out out 2>&1 >/dev/null)
[[ $note == *"已发出的第 1 版保持不变，本次保存为第 2 版"* ]] || fail "no note: $note"
"$quote" --no-register out/new.kvq --set TxtWireWg=14 --out out >/dev/null 2>&1
[ "$("$quote" --list --format csv | grep -c '^B-1,2,')" = 1 ] || fail "B-1 second revision"
"$quote" --set-status B-1=lost >/dev/null 2>&1 && fail "lost without a reason"
"$quote" --set-status B-1=lost --note 价格 >/dev/null || fail "lost with a reason"
imported=$("$quote" --import a.kvq out/new.kvq "$work/pdf/new.pdf" 2>&1 || true)
[[ $imported == *"已登记 2 份"* ]] || fail "import: $imported"

# A PostgreSQL of our own.
bash "$server" start "$state"
export PGPASSFILE=$state/pgpass
admin=$(cat "$state/conninfo")
alice=${admin/kelvora_admin/kelvora_alice}
bob=${admin/kelvora_admin/kelvora_bob}
psql() { /usr/lib/postgresql/15/bin/psql -X -q "$@"; }
"$quote" --register "$admin" --setup-register >/dev/null || fail "setup"
psql "$admin" -c "GRANT kelvora_sales TO kelvora_alice, kelvora_bob"
"$quote" --register "$alice" a.kvq --offer number=P-1 --out out --pdf pdf >/dev/null ||
  fail "alice's export"

# Two at once: one is told who changed it and to what.
"$quote" --register "$alice" --set-status P-1=won >alice.out 2>alice.err &
"$quote" --register "$bob" --set-status P-1=lost --note 交期 >bob.out 2>bob.err &
a=0 b=0
wait %1 || a=$?
wait %2 || b=$?
[ $((a == 0)) -ne $((b == 0)) ] || fail "both or neither changed it: $a $b"
told=$(cat alice.err bob.err)
[[ $told == *"第 1 版已被 kelvora_"*"改为 "* ]] || fail "nobody told: $told"

# The server away: the save succeeds and waits, then is recorded once.
bash "$server" pause "$state"
start=$(date +%s)
waiting=$("$quote" --register "$alice" a.kvq --offer number=P-2 --out out 2>&1 >/dev/null) ||
  fail "a save failed while the register was away"
[ $(($(date +%s) - start)) -lt 20 ] || fail "the save waited on the register"
[[ $waiting == *"报价台账暂时连不上：已记下 1 份"* ]] || fail "not said: $waiting"
[ "$(ls "$XDG_DATA_HOME/Kelvora/outbox" | grep -c '\.entry$')" = 1 ] || fail "not in the outbox"
bash "$server" resume "$state"
for run in 1 2; do
  count=$("$quote" --register "$bob" --list --format csv | grep -c '^P-2,') || true
  [ "$count" = 1 ] || fail "P-2 listed $count times (run $run)"
done
[ -z "$(ls "$XDG_DATA_HOME/Kelvora/outbox" | grep '\.entry$')" ] || fail "still in the outbox"

# A salesman deletes nothing.
if psql "$alice" -c "DELETE FROM kelvora.revisions" 2>/dev/null; then fail "alice deleted"; fi
echo "register: all checks passed"
