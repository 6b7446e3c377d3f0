#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them on the embedded SQLite
# store and on a PostgreSQL cluster of its own that syncs as a store's server
# does, both on disk (/var/tmp when /tmp is a tmpfs, where every sync would
# be free). The cluster is stopped at the end. In turn: drop to screen and
# the screens' idle cost with both real programs (drop_to_screen_bench), the
# kitchen control screen's refresh (control_screen_bench), the day-end
# (dayend_bench), the store's guard beside SQLite's own work
# (store_guard_bench), then the import (import_bench). Each prints its figures
# beside the floors measured in the same run, and the ratios; the script
# exits non-zero when a benchmark failed or a figure beat its floor.
# Arguments go to import_bench, for example:
#   scripts/bench.sh --files 50 --burst 200 --idle-seconds 10
# ONLY=screen|control|dayend|guard|import runs one of them; DROPS and IDLE_SECONDS
# size drop_to_screen_bench. BUILD_DIR chooses another build folder (default
# build-release).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release}

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target import_bench import_floor drop_to_screen_bench control_screen_bench dayend_bench \
  store_guard_bench

parent=/tmp
case "$(stat -f -c %T /tmp)" in tmpfs | ramfs) parent=/var/tmp ;; esac
export TMPDIR=$parent
eval "$(ZAN_PG_PARENT=$parent scripts/pg-start.sh --durable)"
trap 'ZAN_PG_PARENT=$parent scripts/pg-stop.sh "$ZAN_TEST_PG_DIR"' EXIT

export ZAN_BENCH_PG_HOST=$ZAN_TEST_PG_HOST ZAN_BENCH_PG_PORT=$ZAN_TEST_PG_PORT ZAN_BENCH_PG_USER=$ZAN_TEST_PG_USER
only=${ONLY:-all}
# Every benchmark runs; the script fails at the end when one of them did (a
# figure that beats its floor shows that floor to be none).
failed=()
run() {
  local name=$1
  shift
  "$@" || failed+=("$name")
}
if [[ $only == all || $only == screen ]]; then
  echo "== drop to screen and the screens' idle cost"
  run drop_to_screen_bench "$BUILD_DIR/bench/drop_to_screen_bench" --drops "${DROPS:-30}" --idle-seconds "${IDLE_SECONDS:-20}"
fi
if [[ $only == all || $only == control ]]; then
  echo "== the kitchen control screen's refresh"
  run control_screen_bench "$BUILD_DIR/bench/control_screen_bench"
fi
if [[ $only == all || $only == dayend ]]; then
  echo "== the day-end"
  run dayend_bench "$BUILD_DIR/bench/dayend_bench"
fi
if [[ $only == all || $only == guard ]]; then
  echo "== the store's guard"
  run store_guard_bench "$BUILD_DIR/bench/store_guard_bench"
fi
if [[ $only == all || $only == import ]]; then
  echo "== the import"
  run import_bench "$BUILD_DIR/bench/import_bench" "$@"
fi
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
