#!/usr/bin/env bash
# A local deployment of the game service on this machine: a PostgreSQL server
# in a data folder, N trailmark-service instances sharing it, and HAProxy in
# front of them on one port.
#
#   scripts/cluster.sh [start] [N]   start (default 2 instances) and stay in the
#                                    foreground; Ctrl-C stops everything
#   scripts/cluster.sh stop          stop a deployment started from another terminal
#
# Settings (environment): MARBLEGLEN_CLUSTER_DIR (default build/cluster),
# MARBLEGLEN_CLUSTER_PORT (HAProxy's port, default 8080). Everything listens on
# 127.0.0.1 only. PostgreSQL refuses to run as root: under root it runs as the
# system user "postgres". The database password is made up on first start and
# kept in DIR/pgpass (mode 0600), which the instances read through PGPASSFILE.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${MARBLEGLEN_CLUSTER_DIR:-$PWD/build/cluster}
front_port=${MARBLEGLEN_CLUSTER_PORT:-8080}
command=${1:-start}
instances=${2:-2}
binary=$PWD/build/bin/trailmark-service

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

as_db_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Whether the service's WSDL answers on the port within 10 s while process PID
# lives: answers_within_10s PORT PID.
answers_within_10s() {
  for _ in $(seq 100); do
    curl -fs "http://127.0.0.1:$1/Service/TrailmarkService?wsdl" >/dev/null 2>&1 && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

stop_all() {
  if [ -f "$dir/pids" ]; then
    while read -r pid; do
      kill "$pid" 2>/dev/null || true
    done <"$dir/pids"
    # Instances finish the calls in hand, then exit.
    for _ in $(seq 50); do
      alive=0
      while read -r pid; do kill -0 "$pid" 2>/dev/null && alive=1; done <"$dir/pids"
      [ "$alive" -eq 0 ] && break
      sleep 0.1
    done
    rm -f "$dir/pids"
  fi
  if [ -n "$bindir" ] && [ -f "$dir/pg/data/postmaster.pid" ]; then
    as_db_owner "$bindir/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  echo "cluster stopped"
}

# The start in the foreground, if one is running: stopped first, so it starts
# nothing more while the rest is being stopped (its trap stops what it started).
stop_starter() {
  [ -f "$dir/starter" ] || return 0
  local starter
  starter=$(cat "$dir/starter")
  if [[ "$starter" =~ ^[0-9]+$ ]] && grep -qs cluster.sh "/proc/$starter/cmdline"; then
    kill "$starter" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$starter" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$dir/starter"
}

case "$command" in
stop)
  stop_starter
  stop_all
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 [start [N]] | stop" >&2
  exit 2
  ;;
esac

if ! [[ "$instances" =~ ^[1-9][0-9]?$ ]]; then
  echo "the number of instances is 1 to 99, got \"$instances\"" >&2
  exit 2
fi
if [ -f "$dir/pids" ]; then
  echo "a cluster seems to be running from $dir (scripts/cluster.sh stop ends it)" >&2
  exit 1
fi
./scripts/install-deps.sh
if [ ! -x "$binary" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target trailmark-service
fi
if [ -z "$bindir" ]; then
  echo "PostgreSQL server programs not found under /usr/lib/postgresql" >&2
  exit 1
fi

mkdir -p "$dir/pg" "$dir/logs"
echo $$ >"$dir/starter"
trap 'rm -f "$dir/starter"' EXIT
trap 'stop_all; exit 0' INT TERM
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || useradd --system --home-dir /var/lib/postgresql --shell /usr/sbin/nologin postgres
  chown postgres: "$dir/pg"
fi

# The PostgreSQL server: initialised once, its port chosen anew on each start.
if [ ! -f "$dir/pgpass.secret" ]; then
  (umask 077; python3 -c 'import secrets; print(secrets.token_hex(24))' >"$dir/pgpass.secret")
fi
password=$(cat "$dir/pgpass.secret")
if [ ! -d "$dir/pg/data" ]; then
  as_db_owner "$bindir/initdb" -D "$dir/pg/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 >"$dir/logs/initdb.log" 2>&1 || { cat "$dir/logs/initdb.log" >&2; exit 1; }
fi
pg_port=$(free_port)
as_db_owner "$bindir/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgresql.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$dir/pg/data -c max_connections=200" \
  start >/dev/null
psql_admin() { as_db_owner "$bindir/psql" -X -q -h "$dir/pg/data" -p "$pg_port" -U postgres "$@"; }
if ! psql_admin -tAc "SELECT 1 FROM pg_roles WHERE rolname = 'trailmark'" postgres | grep -q 1; then
  # Through standard input, so the password never shows in a process list.
  psql_admin -v ON_ERROR_STOP=1 postgres <<SQL
CREATE ROLE trailmark LOGIN PASSWORD '$password';
CREATE DATABASE trailmark OWNER trailmark;
SQL
fi
(umask 077; echo "127.0.0.1:$pg_port:trailmark:trailmark:$password" >"$dir/pgpass")
database="postgresql://trailmark@127.0.0.1:$pg_port/trailmark"

: >"$dir/pids"

# The instances, one after the other so the first creates the schema alone.
ports=()
for i in $(seq "$instances"); do
  port=$(free_port)
  ports+=("$port")
  # The instances take each client's address from HAProxy's X-Forwarded-For,
  # so their login throttle and Register budget apply per client; HAProxy
  # itself is not held to their connections-per-address limit.
  PGPASSFILE="$dir/pgpass" "$binary" serve --listen "127.0.0.1:$port" --db "$database" --quiet \
    --trusted-proxy 127.0.0.1 \
    >"$dir/logs/instance-$i.log" 2>&1 &
  instance_pid=$!
  echo "$instance_pid" >>"$dir/pids"
  if ! answers_within_10s "$port" "$instance_pid"; then
    echo "instance $i did not start; its log:" >&2
    cat "$dir/logs/instance-$i.log" >&2
    stop_all
    exit 1
  fi
done

# HAProxy, with the deadlines of server/deploy/haproxy.cfg: it buffers each
# whole request before passing it on and holds slow or idle clients itself, so
# they never tie up an instance, limits connections per client address, and
# replaces any X-Forwarded-For the client sent by the client's real address.
{
  cat <<CONF
global
    maxconn 4096
defaults
    mode http
    option http-buffer-request
    option redispatch
    retries 2
    timeout connect 2s
    timeout http-request 5s
    timeout http-keep-alive 5s
    timeout client 30s
    timeout server 30s
    timeout queue 5s
    option forwardfor
frontend game
    bind 127.0.0.1:$front_port
    stick-table type ip size 200k expire 60s store conn_cur
    tcp-request connection track-sc0 src
    tcp-request connection reject if { sc0_conn_cur gt 256 }
    http-request del-header X-Forwarded-For
    default_backend instances
backend instances
    balance roundrobin
    option httpchk GET /Service/TrailmarkService?wsdl
    http-check expect status 200
CONF
  # Up to 256 calls at once an instance: its 256 network workers wait for
  # the database, and the uploads among them share commits.
  for i in "${!ports[@]}"; do
    echo "    server instance-$((i + 1)) 127.0.0.1:${ports[$i]} check inter 1s fall 2 rise 1 maxconn 256"
  done
} >"$dir/haproxy.cfg"
haproxy -f "$dir/haproxy.cfg" -db >"$dir/logs/haproxy.log" 2>&1 &
haproxy_pid=$!
echo "$haproxy_pid" >>"$dir/pids"
if ! answers_within_10s "$front_port" "$haproxy_pid"; then
  if kill -0 "$haproxy_pid" 2>/dev/null; then
    echo "HAProxy runs but does not answer on port $front_port; its log:" >&2
  else
    echo "HAProxy did not start (is port $front_port taken? set MARBLEGLEN_CLUSTER_PORT); its log:" >&2
  fi
  cat "$dir/logs/haproxy.log" >&2
  stop_all
  exit 1
fi

echo "cluster up: http://127.0.0.1:$front_port/Service/TrailmarkService?wsdl"
echo "  $instances instances on ports ${ports[*]}, PostgreSQL on 127.0.0.1:$pg_port (data in $dir/pg/data)"
echo "  play against it: MARBLEGLEN_SERVICE_URL=http://127.0.0.1:$front_port/Service/TrailmarkService?wsdl build/bin/marbleglen"
echo "  admin: PGPASSFILE=$dir/pgpass $binary admin --db $database bulletin list"
echo "Ctrl-C (or scripts/cluster.sh stop) stops it."
while [ -f "$dir/pids" ]; do
  sleep 1
done
