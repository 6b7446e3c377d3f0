#!/usr/bin/env bash
# pg-stop.sh stops and removes the cluster that pg-start.sh made, wherever
# ZAN_PG_PARENT put it (a relative folder with a trailing slash, reached
# through a symbolic link), from a shell in another folder that has not got
# the variable; a folder that is no test cluster is refused and kept.
#   pg_scripts_test.sh <scripts folder>
set -uo pipefail
scripts=$(realpath "$1")
passes=0
failures=0
check() {  # check <what> <command...>
  local what=$1; shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1 || { echo "no PostgreSQL server installed: skipped"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk/clusters" "$work/elsewhere"
ln -s "$work/disk" "$work/link"

start=$(cd "$work" && ZAN_PG_PARENT=link/clusters/ "$scripts/pg-start.sh") || { echo "FAILED: pg-start.sh"; exit 1; }
eval "$start"
pid=$(head -n 1 "$ZAN_TEST_PG_DIR/data/postmaster.pid")
check "the folder printed is absolute" test "${ZAN_TEST_PG_DIR#/}" != "$ZAN_TEST_PG_DIR"
check "the server runs" kill -0 "$pid"

# Not a test cluster: refused, and nothing is removed.
mkdir -p "$work/elsewhere/zan-pg.kept/data"
echo "$work/disk/clusters/other" >"$work/elsewhere/zan-pg.kept/zan-test-cluster"
check "a folder whose mark names another is refused" bash -c "! (cd / && env -u ZAN_PG_PARENT '$scripts/pg-stop.sh' '$work/elsewhere/zan-pg.kept' 2>/dev/null)"
check "the refused folder is kept" test -d "$work/elsewhere/zan-pg.kept/data"
check "a folder without a mark is refused" bash -c "! '$scripts/pg-stop.sh' '$work/elsewhere' 2>/dev/null"

(cd "$work/elsewhere" && env -u ZAN_PG_PARENT "$scripts/pg-stop.sh" "$ZAN_TEST_PG_DIR")
check "pg-stop.sh succeeds without ZAN_PG_PARENT" test $? -eq 0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
check "the server has stopped" bash -c "! kill -0 $pid 2>/dev/null"
check "the cluster folder is gone" test ! -e "$ZAN_TEST_PG_DIR"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
