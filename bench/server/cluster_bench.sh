#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server, runs trailmark_cluster_bench against
# it, and stops it. Usage: bench/server/cluster_bench.sh [seconds-per-scenario] [build-dir] [throughput|rank]
#
# The throughput half models one machine for each service instance: on 10 or
# more processors each instance gets a fifth of them, and the database and the
# clients with HAProxy split the rest, so one instance is held to its own
# processors whatever the database and the clients use. With fewer
# processors everything shares them, and the figures say so.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-3}
build=${2:-build-rel}
half=${3:-}
dir=

stop_database() {
  if [ -n "$dir" ]; then ./scripts/test-postgres.sh stop "$dir"; fi
  dir=
}
trap stop_database EXIT

# Starts a durable server (as scripts/cluster.sh runs it: every answered write
# is on disk) under the processor list given, or anywhere for "".
start_database() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/trailmark-bench-postgres.XXXXXX")
  if [ -n "$1" ]; then
    MARBLEGLEN_BENCH_POSTGRES=$(taskset -c "$1" ./scripts/test-postgres.sh start "$dir" --durable)
  else
    MARBLEGLEN_BENCH_POSTGRES=$(./scripts/test-postgres.sh start "$dir" --durable)
  fi
  export MARBLEGLEN_BENCH_POSTGRES
  # The bench adds up the server's processor time by its postmaster.
  MARBLEGLEN_BENCH_POSTGRES_PID=$(head -n 1 "$dir/data/postmaster.pid")
  export MARBLEGLEN_BENCH_POSTGRES_PID
}

if [ "$half" != "rank" ]; then
  cpus=$(nproc)
  if [ "$cpus" -ge 10 ]; then
    each=${MARBLEGLEN_BENCH_INSTANCE_SHARE:-$((cpus / 5))}
    database=${MARBLEGLEN_BENCH_DATABASE_SHARE:-$(((cpus - 2 * each) / 2))}
    first="0-$((each - 1))"
    second="$each-$((2 * each - 1))"
    db_cpus="$((2 * each))-$((2 * each + database - 1))"
    client_cpus="$((2 * each + database))-$((cpus - 1))"
    echo "processors: instances $first and $second, database $db_cpus, clients and HAProxy $client_cpus"
    start_database "$db_cpus"
    MARBLEGLEN_BENCH_INSTANCE_CPUS="$first $second" taskset -c "$client_cpus" \
      "$build/bin/trailmark_cluster_bench" "$seconds" throughput
  else
    start_database ""
    "$build/bin/trailmark_cluster_bench" "$seconds" throughput
  fi
  stop_database
fi
if [ "$half" != "throughput" ]; then
  start_database ""
  "$build/bin/trailmark_cluster_bench" "$seconds" rank
  stop_database
fi
