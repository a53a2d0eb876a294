#!/bin/bash
# A PostgreSQL 15 of the tests' own: initdb into a temporary folder as an
# unprivileged user (PostgreSQL refuses to run as root), a free port on
# localhost, scram-sha-256 passwords, TLS with a certificate made here, no
# connection without TLS.
#
#   postgres_server.sh start STATE   starts it; STATE/conninfo, STATE/pgpass, STATE/root.crt
#   postgres_server.sh pause STATE   stops it, keeping its data
#   postgres_server.sh resume STATE  starts it again on the same port
#   postgres_server.sh stop STATE    stops it and removes what start made
#
# STATE/conninfo holds the administrator's libpq connection string; the
# passwords are only in STATE/pgpass, libpq's password file. Two login
# users, kelvora_alice and kelvora_bob, are made for the tests. A watchdog
# stops the server after an hour, should stop never come.
set -euo pipefail
action=$1
state=$2
bin=/usr/lib/postgresql/15/bin

as_server() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
  else
    "$@"
  fi
}

server() {
  as_server "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 60 "$@" >/dev/null
}

case $action in
  start)
    "$0" stop "$state" 2>/dev/null || true
    mkdir -p "$state"
    data=$(mktemp -d "${TMPDIR:-/tmp}/kelvora-pg.XXXXXX")
    echo "$data" >"$state/data"
    chmod 755 "$data"
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$data"
    password() { head -c 24 /dev/urandom | base64 | tr -d '/+='; }
    admin=$(password) alice=$(password) bob=$(password)
    printf '%s\n' "$admin" >"$data/pw"
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$data/pw"
    as_server "$bin/initdb" -D "$data/db" -U kelvora_admin --auth=scram-sha-256 \
      --pwfile="$data/pw" -E UTF8 --locale=C.UTF-8 >"$data/initdb.log"
    rm -f "$data/pw"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
      -addext subjectAltName=DNS:localhost -keyout "$data/db/server.key" \
      -out "$data/db/server.crt" 2>/dev/null
    chmod 600 "$data/db/server.key"
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$data/db/server.key" "$data/db/server.crt"
    cp "$data/db/server.crt" "$state/root.crt"
    port=$(perl -MIO::Socket::INET -e \
      'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1", LocalPort => 0)->sockport')
    cat >>"$data/db/postgresql.conf" <<CONF
listen_addresses = 'localhost'
port = $port
unix_socket_directories = '$data'
ssl = on
password_encryption = scram-sha-256
fsync = off
CONF
    cat >"$data/db/pg_hba.conf" <<HBA
local   all all               scram-sha-256
hostssl all all 127.0.0.1/32  scram-sha-256
hostssl all all ::1/128       scram-sha-256
HBA
    server start
    echo "$port" >"$state/port"
    umask 077
    cat >"$state/pgpass" <<PASS
localhost:$port:*:kelvora_admin:$admin
localhost:$port:*:kelvora_alice:$alice
localhost:$port:*:kelvora_bob:$bob
PASS
    umask 022
    echo "host=localhost port=$port dbname=kelvora user=kelvora_admin sslmode=require" >"$state/conninfo"
    export PGPASSFILE=$state/pgpass
    psql() { "$bin/psql" -X -q -v ON_ERROR_STOP=1 "host=localhost port=$port dbname=postgres user=kelvora_admin sslmode=require" "$@"; }
    psql -c "CREATE DATABASE kelvora" \
      -c "CREATE ROLE kelvora_alice LOGIN PASSWORD '$alice'" \
      -c "CREATE ROLE kelvora_bob LOGIN PASSWORD '$bob'"
    # However the tests end, the server does not outlive them by long.
    (
      sleep 3600
      as_server "$bin/pg_ctl" -D "$data/db" -m immediate stop
    ) </dev/null >/dev/null 2>&1 &
    echo $! >"$state/watchdog"
    ;;
  pause)
    data=$(cat "$state/data")
    server -m fast stop
    ;;
  resume)
    data=$(cat "$state/data")
    server start
    ;;
  stop)
    [ -f "$state/data" ] || exit 0
    data=$(cat "$state/data")
    if [ -f "$data/db/postmaster.pid" ]; then server -m immediate stop || true; fi
    if [ -f "$state/watchdog" ]; then kill "$(cat "$state/watchdog")" 2>/dev/null || true; fi
    case $data in */kelvora-pg.*) rm -rf "$data" ;; esac
    rm -f "$state/data" "$state/port" "$state/pgpass" "$state/conninfo" "$state/root.crt" "$state/watchdog"
    ;;
  *)
    echo "usage: $0 start|pause|resume|stop STATE" >&2
    exit 2
    ;;
esac
