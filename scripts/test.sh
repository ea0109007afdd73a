#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in the plain
# build, and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# A PostgreSQL server of its own for the tests of the shared store, stopped on exit.
pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/trailmark-test-postgres.XXXXXX")
trap './scripts/test-postgres.sh stop "$pg_dir"' EXIT
if MARBLEGLEN_TEST_POSTGRES=$(./scripts/test-postgres.sh start "$pg_dir"); then
  export MARBLEGLEN_TEST_POSTGRES
  echo "== PostgreSQL for the tests: $MARBLEGLEN_TEST_POSTGRES"
else
  unset MARBLEGLEN_TEST_POSTGRES
  echo "== PostgreSQL could not be started: the tests that need it are skipped" >&2
fi

echo "== format of the whole tree"
bash scripts/format-check.sh

jobs=$(nproc)
# run_suite DIR "CTEST OPTIONS" CMAKE OPTIONS...
run_suite() {
  local dir=$1 ctest_options=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DMARBLEGLEN_BENCH=OFF -DMARBLEGLEN_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 $ctest_options
}

# The plain build has the benches too: each runs once at a tiny size among the
# tests (bench_smoke.*), so none of them rots.
echo "== plain build"
run_suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARBLEGLEN_BENCH=ON

# The browser version, built from the plain build's resources and played in
# headless Chromium against the plain build's service.
echo "== browser build and walk"
./scripts/build-web.sh build build-web
python3 tests/web/browser_walk.py build/bin/trailmark-service build/bin/marbleglen build-web/web \
  tests/online/scripts/first_road_register.txt build-web/walk

echo "== sanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The crash trials (label crash) kill whole games at every durable write and at
# random moments; they check data on disk, which the plain build shows as well,
# so they run there only; so does the deployment test (label deployment), which
# runs whole processes under a process manager and checks their behaviour.
run_suite build-asan "-LE crash|deployment" -DCMAKE_BUILD_TYPE=Debug -DMARBLEGLEN_SANITIZE=ON

echo "== fuzzing (each parser a few seconds)"
bash scripts/fuzz.sh "${MARBLEGLEN_FUZZ_SECONDS:-5}"
