#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz) with clang, ASan and UBSan, and runs
# each for a bounded time on a seed corpus made from the resource pack, real
# service answers and envelopes, raw HTTP requests, and the automation scripts. Every input that
# once crashed a harness (tests/fuzz/regressions/NAME) is replayed first.
#
# usage: scripts/fuzz.sh [SECONDS_PER_HARNESS] [HARNESS ...]    (default 10 s, all harnesses)
# Prints each harness's executions and crashes; exits 1 when any harness failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-10}
shift || true

if ! command -v clang++ >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  echo "fuzzing skipped: clang++ with libFuzzer (Debian's clang and libclang-rt-dev) is not installed"
  exit 0
fi

all=(plist_fuzz sheet_fuzz particle_fuzz script_fuzz record_json_fuzz soap_answer_fuzz service_envelope_fuzz
  http_request_fuzz)
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then harnesses=("${all[@]}"); fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMARBLEGLEN_FUZZ=ON -DMARBLEGLEN_TESTS=OFF -DMARBLEGLEN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]}"

# Seeds from the resource pack that the plain build wrote (scripts/test.sh builds it first).
resources=${MARBLEGLEN_RESOURCES:-build/resources}
corpus=$build/corpus
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/artifacts"
for h in "${all[@]}"; do mkdir -p "$corpus/$h" "$seeds/$h"; done
if [ -d "$resources" ]; then
  find "$resources" -name '*.plist' -exec cp {} "$seeds/plist_fuzz/" \;
  cp "$resources"/*.xml "$seeds/plist_fuzz/"
  find "$resources" -name '*.plist' -exec grep -l '<key>frames</key>' {} + | xargs -r cp -t "$seeds/sheet_fuzz/"
  find "$resources" -name '*.plist' -exec grep -L '<key>frames</key>' {} + | xargs -r cp -t "$seeds/particle_fuzz/"
  python3 - "$resources" "$seeds/record_json_fuzz" <<'PY'
import pathlib, plistlib, sys
out = pathlib.Path(sys.argv[2])
n = 0
for name in ("petdata.xml", "itemdata.xml", "enemydata.xml"):
    with open(pathlib.Path(sys.argv[1]) / name, "rb") as f:
        for key, value in plistlib.load(f).items():
            if isinstance(value, str) and n < 200:
                (out / f"{name}-{key}.json").write_text(value)
                n += 1
PY
else
  echo "note: no resource pack at $resources; the resource seeds are left out"
fi
cp tests/fuzz/seeds/answers/* "$seeds/soap_answer_fuzz/"
cp tests/fuzz/seeds/envelopes/* "$seeds/service_envelope_fuzz/"
cp tests/fuzz/seeds/requests/* "$seeds/http_request_fuzz/"
find tests -path '*/scripts/*.txt' -exec cp {} "$seeds/script_fuzz/" \;

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for h in "${harnesses[@]}"; do
  bin=$build/bin/$h
  log=$build/artifacts/$h.log
  regressions=$root/tests/fuzz/regressions/$h
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$bin" "$regressions"/* >"$log.regressions" 2>&1; then
      echo "$h: a regression input fails again (see $log.regressions)"
      failed=1
      continue
    fi
  fi
  status=0
  (cd "$build/artifacts" && "$root/$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$root/$build/artifacts/$h-" \
      "$root/$corpus/$h" "$root/$seeds/$h") >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -n 1)
  crashes=$(ls "$build/artifacts" | grep -c "^$h-\(crash\|leak\|timeout\|oom\)-" || true)
  echo "$h: ${runs:-0} executions in ${seconds} s, $crashes crashes, exit $status"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -n 5 || true
  fi
done
exit $failed
