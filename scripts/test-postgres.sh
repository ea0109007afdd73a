#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server for the tests.
#   scripts/test-postgres.sh start DIR [--durable]
#                                        initialises DIR/data, starts the server on a
#                                        free loopback port, prints its URI; with
#                                        --durable every commit is flushed to disk
#                                        before it is answered, as in a deployment
#                                        (for benchmarks)
#   scripts/test-postgres.sh stop DIR    stops it and removes DIR
# PostgreSQL refuses to run as root: under root the server runs as the system
# user "postgres" (created by Debian's package, or here when missing).
# Only loopback connections are accepted; it trusts them, which is fine for a
# server that holds test data only and lives as long as one test run.
set -euo pipefail

command=${1:-}
dir=${2:-}
durable=0
if [ "${3:-}" = "--durable" ]; then durable=1; fi
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "PostgreSQL server programs not found under /usr/lib/postgresql (install the postgresql package)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$command" in
start)
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    useradd --system --home-dir /var/lib/postgresql --shell /usr/sbin/nologin postgres
  fi
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  no_sync=--no-sync
  if [ "$durable" -eq 1 ]; then no_sync=; fi
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 $no_sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  # Enough connections for every test process of a parallel run with its pool.
  as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/data'
max_connections = 400
CONF
  # Further settings, one "name = value" a line (benchmarks try commit_delay this way).
  if [ -n "${MARBLEGLEN_POSTGRES_SETTINGS:-}" ]; then
    printf '%s\n' "$MARBLEGLEN_POSTGRES_SETTINGS" | as_owner tee -a "$dir/data/postgresql.conf" >/dev/null
  fi
  if [ "$durable" -eq 0 ]; then
    # Test data need not survive a crash: no disk flushes.
    as_owner tee -a "$dir/data/postgresql.conf" >/dev/null <<CONF
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
  fi
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 30 start >/dev/null || {
    cat "$dir/data/server.log" >&2
    exit 1
  }
  echo "postgresql://postgres@127.0.0.1:$port/postgres"
  ;;
stop)
  if [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
