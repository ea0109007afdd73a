#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server, runs trailmark_cluster_bench against
# it, and stops it. Usage: bench/server/cluster_bench.sh [seconds-per-scenario] [build-dir] [throughput|rank]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-3}
build=${2:-build-rel}
dir=$(mktemp -d "${TMPDIR:-/tmp}/trailmark-bench-postgres.XXXXXX")
trap './scripts/test-postgres.sh stop "$dir"' EXIT
# Durable, as scripts/cluster.sh runs it: every answered write is on disk.
MARBLEGLEN_BENCH_POSTGRES=$(./scripts/test-postgres.sh start "$dir" --durable)
export MARBLEGLEN_BENCH_POSTGRES
"$build/bin/trailmark_cluster_bench" "$seconds" "${3:-}"
