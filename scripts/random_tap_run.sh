#!/bin/sh
# A long random-tap run of the battle on the headless host: for every seed a
# fresh and a returning installation in normal and endless mode, thousands of
# taps each (stones, the buttons on screen, anywhere, the Back key). It fails
# on a freeze, a screen that cannot be left or a fighter off its place, and
# prints one line of what each run went through.
#   scripts/random_tap_run.sh [build dir] [seeds] [steps per run]
set -eu
build=${1:-build}
seeds=${2:-8}
steps=${3:-5000}
bin="$build/bin/combat_flows_tests"
if [ ! -x "$bin" ]; then
    echo "random_tap_run: $bin is missing; build the combat_flows_tests target first" >&2
    exit 2
fi
MARBLEGLEN_TAP_RUN_SEEDS=$seeds MARBLEGLEN_TAP_RUN_STEPS=$steps \
    exec "$bin" --gtest_filter='Runs/RandomTaps.*' --gtest_brief=1
