#!/usr/bin/env bash
# Installs what is missing, builds, starts the local game service on its
# embedded database and opens the game window. The service stops with the game.
# With --web it builds the browser version instead, serves it from the service
# at http://127.0.0.1:8080/play/ and waits there until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
if [ "${1:-}" = "--web" ]; then
  web=1
  shift
fi

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/marbleglen
mkdir -p "$data_dir"

if [ $web -eq 1 ]; then
  ./scripts/build-web.sh build build-web
  echo "Open http://127.0.0.1:8080/play/ in a browser (Ctrl-C stops the service)"
  exec build/bin/trailmark-service serve --listen 127.0.0.1:8080 --db "sqlite:$data_dir/trailmark.db" \
    --web build-web/web
fi

service_pid=""
if [ -x build/bin/trailmark-service ]; then
  build/bin/trailmark-service serve --listen 127.0.0.1:8080 --db "sqlite:$data_dir/trailmark.db" \
    >"$data_dir/trailmark-service.log" 2>&1 &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true' EXIT
  echo "trailmark-service started (log: $data_dir/trailmark-service.log)"
fi

build/bin/marbleglen --data-dir "$data_dir" "$@"
