#!/usr/bin/env bash
# Stops the throwaway PostgreSQL cluster that scripts/pg-start.sh started in
# the given folder and removes the folder. The folder is known by the mark
# pg-start.sh left in it (the file zan-test-cluster naming the folder), so
# it is found wherever ZAN_PG_PARENT put it, with or without that variable
# in this shell; any other folder is refused and left as it is.
set -uo pipefail
given=${1:-${ZAN_TEST_PG_DIR:-}}
refuse() {
  echo "pg-stop: not a test cluster folder: '$given'" >&2
  exit 1
}
[ -n "$given" ] || refuse
dir=$(realpath -e -- "$given" 2>/dev/null) || refuse
case "$(basename -- "$dir")" in zan-pg.*) ;; *) refuse ;; esac
marked() { [ -f "$dir/zan-test-cluster" ] && [ "$(cat -- "$dir/zan-test-cluster")" = "$dir" ]; }
# A cluster of an earlier pg-start.sh has no mark; those lay under /tmp.
earlier() { case "$dir" in /tmp/zan-pg.*|/var/tmp/zan-pg.*) [ -f "$dir/data/PG_VERSION" ] ;; *) false ;; esac; }
marked || earlier || refuse
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -f "$dir/data/postmaster.pid" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  else
    "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  fi || { echo "pg-stop: the server in '$dir' did not stop" >&2; exit 1; }
fi
rm -rf -- "$dir"
