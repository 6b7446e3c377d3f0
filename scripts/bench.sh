#!/usr/bin/env bash
# Builds the import benchmark and its floor in release mode and runs them on
# the embedded SQLite store and on a PostgreSQL cluster of its own that syncs
# as a store's server does, both on disk (/var/tmp when /tmp is a tmpfs,
# where every sync would be free). The cluster is stopped at the end.
# Arguments go to import_bench, for example:
#   scripts/bench.sh --files 50 --burst 200 --idle-seconds 10
# BUILD_DIR chooses another build folder (default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release}

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target import_bench import_floor

parent=/tmp
case "$(stat -f -c %T /tmp)" in tmpfs | ramfs) parent=/var/tmp ;; esac
export TMPDIR=$parent
eval "$(ZAN_PG_PARENT=$parent scripts/pg-start.sh --durable)"
trap 'ZAN_PG_PARENT=$parent scripts/pg-stop.sh "$ZAN_TEST_PG_DIR"' EXIT

ZAN_BENCH_PG_HOST=$ZAN_TEST_PG_HOST ZAN_BENCH_PG_PORT=$ZAN_TEST_PG_PORT ZAN_BENCH_PG_USER=$ZAN_TEST_PG_USER \
  "$BUILD_DIR/bench/import_bench" "$@"
