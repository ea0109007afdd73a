#!/usr/bin/env bash
# A deployment of the game service on this machine: a PostgreSQL server in a
# data folder, N trailmark-service instances sharing it and HAProxy in front,
# the instances and HAProxy run by supervisord (Debian's supervisor), which
# starts a crashed one again by itself.
#
#   scripts/cluster.sh [options] start [N]     start (N instances, default the settings file's)
#   scripts/cluster.sh [options] stop          stop everything this deployment started
#   scripts/cluster.sh [options] status        what runs, and each instance's health
#   scripts/cluster.sh [options] restart-instance N
#
# Options:
#   --build DIR      the build folder whose bin/trailmark-service runs (default
#                    build-service; built there as Release when it is missing)
#   --background     start returns once everything answers; without it, start
#                    stays in the foreground and Ctrl-C stops everything
#   --dir DIR        the deployment's folder (default build/cluster, or
#                    MARBLEGLEN_CLUSTER_DIR): data, logs, settings
#
# The ports and PostgreSQL settings are in DIR/cluster.conf, written with the
# defaults on first start and read on every start after; edit it there. The
# packages it needs are installed by scripts/install-server-deps.sh (as root).
# Everything listens on 127.0.0.1 only. PostgreSQL refuses to run as root:
# under root it runs as the system user "postgres". The database password is
# made up on first start and kept in DIR/pgpass (mode 0600), which the
# instances read through PGPASSFILE.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

say() { echo "cluster: $*"; }
fail() {
  echo "cluster: $*" >&2
  exit 1
}

build_dir=$source_dir/build-service
dir=${MARBLEGLEN_CLUSTER_DIR:-$source_dir/build/cluster}
background=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
  --build)
    [ $# -ge 2 ] || fail "--build needs a folder"
    build_dir=$(realpath -m "$2")
    shift 2
    ;;
  --dir)
    [ $# -ge 2 ] || fail "--dir needs a folder"
    dir=$(realpath -m "$2")
    shift 2
    ;;
  --background)
    background=1
    shift
    ;;
  -h | --help)
    sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    args+=("$1")
    shift
    ;;
  esac
done
command=${args[0]:-start}
binary=$build_dir/bin/trailmark-service
settings=$dir/cluster.conf
supervisor_conf=$dir/supervisord.conf

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

as_db_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# The settings file: KEY=VALUE lines, read (never run as shell) for the keys
# below, each a whole number.
front_port=8080
postgres_port=5480
first_instance_port=8081
instances=2
postgres_commit_delay=0
postgres_commit_siblings=5
postgres_max_connections=200
read_settings() {
  [ -f "$settings" ] || return 0
  local line key value number=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%%#*}
    [[ "$line" =~ ^[[:space:]]*$ ]] && continue
    [[ "$line" =~ ^[[:space:]]*([a-z_]+)[[:space:]]*=[[:space:]]*([0-9]+)[[:space:]]*$ ]] ||
      fail "$settings line $number: expected KEY=NUMBER, got \"$line\""
    key=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[2]}
    case "$key" in
    front_port | postgres_port | first_instance_port | instances | postgres_commit_delay | \
      postgres_commit_siblings | postgres_max_connections)
      printf -v "$key" '%s' "$value"
      ;;
    *) fail "$settings line $number: unknown setting \"$key\"" ;;
    esac
  done <"$settings"
}

write_settings() {
  [ -f "$settings" ] && return 0
  mkdir -p "$dir"
  cat >"$settings" <<CONF
# scripts/cluster.sh's settings, read at every start. Whole numbers only.
front_port=$front_port                  # HAProxy: the players' port
postgres_port=$postgres_port               # PostgreSQL (the admin tool's URI uses it)
first_instance_port=$first_instance_port         # instance N listens on first_instance_port + N - 1
instances=$instances                     # how many instances start
# PostgreSQL's group commit: a commit waits this many microseconds for others
# to share its disk flush when at least commit_siblings transactions run.
postgres_commit_delay=$postgres_commit_delay
postgres_commit_siblings=$postgres_commit_siblings
postgres_max_connections=$postgres_max_connections
CONF
}

supervisorctl_() { supervisorctl -c "$supervisor_conf" "$@"; }

# The pid of the supervisord this deployment started, when it still runs
# with this deployment's configuration; nothing otherwise (a stale file, or
# the pid reused by another process).
owned_supervisor() {
  local pid
  [ -f "$dir/run/supervisord.pid" ] || return 0
  pid=$(cat "$dir/run/supervisord.pid")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$supervisor_conf"; then echo "$pid"; fi
}

postgres_running() {
  [ -n "$bindir" ] && [ -f "$dir/pg/data/postmaster.pid" ] &&
    as_db_owner "$bindir/pg_ctl" -D "$dir/pg/data" status >/dev/null 2>&1
}

instance_port() { echo $((first_instance_port + $1 - 1)); }

healthy_within() { # healthy_within SECONDS PORT PATH
  local tries=$(($1 * 10))
  for _ in $(seq "$tries"); do
    curl -fs -m 1 "http://127.0.0.1:$2$3" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

stop_all() {
  local pid
  pid=$(owned_supervisor)
  if [ -n "$pid" ]; then
    # Instances get SIGTERM: they finish the calls in hand, then exit.
    supervisorctl_ shutdown >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    say "instances and HAProxy stopped"
  elif [ -f "$dir/run/supervisord.pid" ]; then
    say "supervisord is not running (a stale pid file): nothing of it to stop"
  fi
  rm -f "$dir/run/supervisord.pid"
  if postgres_running; then
    as_db_owner "$bindir/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null
    say "PostgreSQL stopped"
  fi
}

status() {
  read_settings
  local pid
  pid=$(owned_supervisor)
  if [ -z "$pid" ]; then
    say "not running (from $dir)"
    postgres_running && say "PostgreSQL still runs on port $postgres_port (scripts/cluster.sh stop ends it)"
    return 3
  fi
  supervisorctl_ status || true
  if postgres_running; then say "PostgreSQL: running on 127.0.0.1:$postgres_port"; else say "PostgreSQL: NOT running"; fi
  local count
  count=$(grep -c '^\[program:instance-' "$supervisor_conf" || true)
  for i in $(seq "$count"); do
    local port answer
    port=$(instance_port "$i")
    answer=$(curl -s -m 2 "http://127.0.0.1:$port/healthz" 2>/dev/null || echo "no answer")
    say "instance-$i on 127.0.0.1:$port: ${answer:-no answer}"
  done
  say "players: http://127.0.0.1:$front_port/Service/TrailmarkService?wsdl"
}

case "$command" in
stop)
  read_settings
  stop_all
  exit 0
  ;;
status)
  status
  exit $?
  ;;
restart-instance)
  n=${args[1]:-}
  [[ "$n" =~ ^[1-9][0-9]*$ ]] || fail "restart-instance needs an instance number, got \"$n\""
  [ -n "$(owned_supervisor)" ] || fail "no deployment runs from $dir"
  grep -q "^\[program:instance-$n\]" "$supervisor_conf" || fail "there is no instance $n"
  supervisorctl_ restart "instance-$n"
  read_settings
  healthy_within 10 "$(instance_port "$n")" /healthz || fail "instance $n does not answer /healthz; see $dir/logs/instance-$n.log"
  say "instance $n restarted"
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 [--build DIR] [--background] [--dir DIR] start [N] | stop | status | restart-instance N" >&2
  exit 2
  ;;
esac

read_settings
if [ -n "${args[1]:-}" ]; then instances=${args[1]}; fi
[[ "$instances" =~ ^[1-9][0-9]?$ ]] || fail "the number of instances is 1 to 99, got \"$instances\""
[ -z "$(owned_supervisor)" ] || fail "a deployment already runs from $dir (scripts/cluster.sh stop ends it)"

missing=()
for tool in supervisord supervisorctl haproxy curl python3; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ -n "$bindir" ] || missing+=("postgresql")
[ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]}; install them with scripts/install-server-deps.sh (as root)"

if [ ! -x "$binary" ]; then
  say "building trailmark-service (Release) in $build_dir"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARBLEGLEN_SERVICE_ONLY=ON >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target trailmark-service >/dev/null
fi

write_settings
mkdir -p "$dir/pg" "$dir/logs" "$dir/run"
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || useradd --system --home-dir /var/lib/postgresql --shell /usr/sbin/nologin postgres
  chown postgres: "$dir/pg"
  runuser -u postgres -- test -x "$dir/pg" ||
    fail "the user postgres cannot reach $dir/pg (let it search the folders above: chmod o+x)"
fi

# PostgreSQL: initialised once, on its fixed port.
if [ ! -f "$dir/pgpass.secret" ]; then
  (umask 077; python3 -c 'import secrets; print(secrets.token_hex(24))' >"$dir/pgpass.secret")
fi
password=$(cat "$dir/pgpass.secret")
if [ ! -d "$dir/pg/data" ]; then
  as_db_owner "$bindir/initdb" -D "$dir/pg/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 >"$dir/logs/initdb.log" 2>&1 || { cat "$dir/logs/initdb.log" >&2; exit 1; }
fi
if ! postgres_running; then
  as_db_owner "$bindir/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgresql.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -c port=$postgres_port -c unix_socket_directories=$dir/pg/data \
-c max_connections=$postgres_max_connections -c commit_delay=$postgres_commit_delay \
-c commit_siblings=$postgres_commit_siblings" start >/dev/null ||
    fail "PostgreSQL did not start (is port $postgres_port taken? see $dir/pg/postgresql.log)"
fi
psql_admin() { as_db_owner "$bindir/psql" -X -q -h "$dir/pg/data" -p "$postgres_port" -U postgres "$@"; }
if ! psql_admin -tAc "SELECT 1 FROM pg_roles WHERE rolname = 'trailmark'" postgres | grep -q 1; then
  # Through standard input, so the password never shows in a process list.
  psql_admin -v ON_ERROR_STOP=1 postgres <<SQL
CREATE ROLE trailmark LOGIN PASSWORD '$password';
CREATE DATABASE trailmark OWNER trailmark;
SQL
fi
(umask 077; echo "127.0.0.1:$postgres_port:trailmark:trailmark:$password" >"$dir/pgpass")
database="postgresql://trailmark@127.0.0.1:$postgres_port/trailmark"

# HAProxy's configuration: server/deploy/haproxy.cfg with this deployment's
# ports and instances, and its connection cap cut to what the open-file limit
# allows (two descriptors a connection).
fd_limit=$(ulimit -Hn)
[ "$fd_limit" = unlimited ] && fd_limit=1048576
proxy_connections=$(((fd_limit - 200) / 2))
[ "$proxy_connections" -gt 20000 ] && proxy_connections=20000
{
  sed -e '/^    server /d' -e "s/^    bind 127\.0\.0\.1:8080\$/    bind 127.0.0.1:$front_port/" \
    -e "s/^    maxconn 20000\$/    maxconn $proxy_connections/" "$source_dir/server/deploy/haproxy.cfg"
  for i in $(seq "$instances"); do
    echo "    server instance-$i 127.0.0.1:$(instance_port "$i")"
  done
} >"$dir/haproxy.cfg"
haproxy -c -q -f "$dir/haproxy.cfg" || fail "the HAProxy configuration $dir/haproxy.cfg does not parse"

# supervisord runs the instances and HAProxy, and starts any that exits
# again. Its control socket is in the deployment's folder, so stop and
# restart-instance reach this deployment only.
{
  cat <<CONF
[unix_http_server]
file=$dir/run/supervisor.sock
chmod=0700

[supervisord]
logfile=$dir/logs/supervisord.log
pidfile=$dir/run/supervisord.pid
childlogdir=$dir/logs
minfds=20000

[rpcinterface:supervisor]
supervisor.rpcinterface_factory = supervisor.rpcinterface:make_main_rpcinterface

[supervisorctl]
serverurl=unix://$dir/run/supervisor.sock

CONF
  for i in $(seq "$instances"); do
    # The instances take each client's address from HAProxy's
    # X-Forwarded-For, so their login throttle and Register budget apply per
    # client; HAProxy itself is not held to their connections-per-address limit.
    cat <<CONF
[program:instance-$i]
command=$binary serve --listen 127.0.0.1:$(instance_port "$i") --db $database --quiet --trusted-proxy 127.0.0.1
environment=PGPASSFILE="$dir/pgpass"
autorestart=true
startsecs=1
startretries=1000
stopsignal=TERM
stopwaitsecs=30
redirect_stderr=true
stdout_logfile=$dir/logs/instance-$i.log
stdout_logfile_maxbytes=50MB
stdout_logfile_backups=3

CONF
  done
  cat <<CONF
[program:haproxy]
command=haproxy -f $dir/haproxy.cfg -db
autorestart=true
startsecs=1
startretries=1000
stopsignal=USR1
redirect_stderr=true
stdout_logfile=$dir/logs/haproxy.log
CONF
} >"$supervisor_conf"

supervisord -c "$supervisor_conf" || fail "supervisord did not start; see $dir/logs/supervisord.log"
for i in $(seq "$instances"); do
  if ! healthy_within 20 "$(instance_port "$i")" /healthz; then
    echo "cluster: instance $i did not become healthy; the end of its log:" >&2
    tail -n 20 "$dir/logs/instance-$i.log" >&2 || true
    stop_all
    exit 1
  fi
done
if ! healthy_within 10 "$front_port" "/Service/TrailmarkService?wsdl"; then
  echo "cluster: HAProxy does not answer on port $front_port (taken? change front_port in $settings); its log:" >&2
  tail -n 20 "$dir/logs/haproxy.log" >&2 || true
  stop_all
  exit 1
fi

say "up: http://127.0.0.1:$front_port/Service/TrailmarkService?wsdl"
say "  $instances instances on ports $(instance_port 1)..$(instance_port "$instances"), PostgreSQL on 127.0.0.1:$postgres_port (data in $dir/pg/data)"
say "  admin: PGPASSFILE=$dir/pgpass $binary admin --db $database bulletin list"
say "  status: scripts/cluster.sh --dir $dir status; logs in $dir/logs"
if [ "$background" -eq 1 ]; then
  say "runs in the background; scripts/cluster.sh --dir $dir stop ends it"
  exit 0
fi
say "Ctrl-C (or scripts/cluster.sh --dir $dir stop) stops it."
trap 'stop_all; exit 0' INT TERM
while [ -n "$(owned_supervisor)" ]; do
  sleep 1
done
# Stopped from elsewhere: PostgreSQL too.
stop_all
