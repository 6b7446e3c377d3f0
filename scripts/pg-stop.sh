#!/usr/bin/env bash
# Stops the throwaway PostgreSQL cluster that scripts/pg-start.sh started in
# the given folder and removes the folder.
set -uo pipefail
dir=${1:-${ZAN_TEST_PG_DIR:-}}
case "$dir" in
  */..*) echo "pg-stop: not a test cluster folder: '$dir'" >&2; exit 1 ;;
  /tmp/zan-pg.*|/var/tmp/zan-pg.*|"${ZAN_PG_PARENT:-/tmp}"/zan-pg.*) ;;
  *) echo "pg-stop: not a test cluster folder: '$dir'" >&2; exit 1 ;;
esac
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -f "$dir/data/postmaster.pid" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  else
    "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  fi
fi
rm -rf "$dir"
