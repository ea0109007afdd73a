#!/usr/bin/env bash
# Takes a screenshot of every screen of the game on the headless host and puts
# the README's pictures into docs/screenshots/.
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, build/screenshots)
#
# Each walk plays on a fresh data folder with a pinned clock, so the pictures
# repeat exactly. The online walk starts trailmark-service on a free loopback
# port (through the online screens test's driver) and stops it afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/screenshots}
game=$build/bin/marbleglen
service=$build/bin/trailmark-service
walks=$root/scripts/screenshots
[ -x "$game" ] || { echo "no game program at $game: build first" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Nothing but the online walk talks to a service: point the others at a closed port.
offline=(env MARBLEGLEN_SERVICE_URL=http://127.0.0.1:9/ MARBLEGLEN_SERVICE_DEADLINE_MS=200)

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# walk NAME ARGS...: plays one script on a fresh data folder into $out/NAME-*.png
walk() {
    local name=$1 script=$2
    shift 2
    mkdir -p "$work/$name/data" "$work/$name/out"
    "${offline[@]}" "$game" --headless --script "$script" --data-dir "$work/$name/data" \
        --output "$work/$name/out" "$@" >"$work/$name/game.log" 2>&1 ||
        { echo "walk $name failed; its log:" >&2; tail -20 "$work/$name/game.log" >&2; exit 1; }
    for f in "$work/$name/out"/*.png; do cp "$f" "$out/$name-$(basename "$f")"; done
    echo "walk $name: $(ls "$work/$name/out"/*.png | wc -l) screenshots"
}

walk first_road "$walks/first_road.txt" --clock 1700000000
walk battle "$walks/battle_win.txt" --start battle --clock 1700000003
walk endless "$root/tests/combat/scripts/endless_run.txt" --start battle --endless --clock 1700000003
walk squad "$root/tests/squad/scripts/fresh_install_squad.txt" --clock 1700000000
for f in "$walks"/store_*.txt; do
    [ -e "$f" ] || continue
    name=$(basename "$f" .txt)
    case $name in
        *wheel*) walk "$name" "$f" --start wheel --clock 1700000000 ;;
        *) walk "$name" "$f" --clock 1700000000 ;;
    esac
done

if [ -x "$service" ]; then
    python3 "$root/tests/online/scripts/run_online_screens.py" "$game" "$service" \
        "$root/tests/online/scripts/online_screens.txt" "$work/online" >"$work/online.log" 2>&1 ||
        echo "the online walk reported failures (screens kept); see its checks:" >&2
    for f in "$work/online/out"/*.png; do [ -e "$f" ] && cp "$f" "$out/online-$(basename "$f")"; done
    echo "walk online: $(ls "$work/online/out"/*.png 2>/dev/null | wc -l) screenshots"
else
    echo "no trailmark-service at $service: online screens skipped" >&2
fi

# The README's pictures.
docs=$root/docs/screenshots
mkdir -p "$docs"
pick() { [ -e "$out/$1" ] && cp "$out/$1" "$docs/$2"; }
pick first_road-title.png title.png
pick first_road-map.png map.png
pick battle-battle_damage.png battle.png
pick squad-02_hero.png squad.png
pick store_wheel-wheel.png wheel.png
echo "screenshots in $out; README pictures in $docs"
