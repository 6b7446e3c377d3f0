#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12, as root), builds
# everything and runs every test. Exits non-zero on any failure.
#
# The data layer's tests run on a throwaway PostgreSQL cluster that this
# script starts (scripts/pg-start.sh) and removes at the end. With
# ZAN_TEST_SKIP_PG=1 no cluster is started and the PostgreSQL tests skip;
# without it they fail when no cluster answers.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-Debug}

scripts/install-deps.sh

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
cmake --build "$BUILD_DIR"
ROOT=$(pwd)

if [ "${ZAN_TEST_SKIP_PG:-}" != "1" ]; then
  eval "$(scripts/pg-start.sh)"
  trap '"$ROOT/scripts/pg-stop.sh" "$ZAN_TEST_PG_DIR"' EXIT
fi

cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 600
