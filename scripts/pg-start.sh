#!/usr/bin/env bash
# Starts a throwaway PostgreSQL cluster for the tests: a temporary folder, a
# free port on 127.0.0.1, trust login for the user "postgres". PostgreSQL
# refuses to run as root, so as root the server runs as the postgres user.
# Prints shell lines to eval: the address the tests read and the folder that
# scripts/pg-stop.sh needs.
#   eval "$(scripts/pg-start.sh)"   ...   scripts/pg-stop.sh "$ZAN_TEST_PG_DIR"
# With --durable the cluster syncs as a store's server does (for benchmarks:
# the tests' cluster skips every sync). ZAN_PG_PARENT names the folder that
# holds the cluster's folder (default /tmp; a benchmark wants one on disk);
# it may be relative. The printed folder is absolute and carries a mark that
# pg-stop.sh knows it by, so the stopping shell needs nothing but the folder.
set -euo pipefail

durable=no
[ "${1:-}" = "--durable" ] && durable=yes

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg-start: no PostgreSQL server installed" >&2
  exit 1
fi

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

parent=$(realpath -e -- "${ZAN_PG_PARENT:-/tmp}") || { echo "pg-start: no folder '${ZAN_PG_PARENT:-/tmp}'" >&2; exit 1; }
dir=$(mktemp -d "$parent/zan-pg.XXXXXX")
chmod 755 "$dir"
# The mark names the folder it lies in: pg-stop.sh removes only a folder
# whose mark names it.
printf '%s\n' "$dir" >"$dir/zan-test-cluster"
[ "$(id -u)" -eq 0 ] && chown postgres: "$dir"

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

as_server_user "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log" >&2; exit 1; }
# Durability does not matter for a throwaway test cluster; speed does.
options="-p $port -k $dir -c listen_addresses=127.0.0.1 -c max_connections=300"
[ "$durable" = no ] && options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
as_server_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" \
  start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }

echo "export ZAN_TEST_PG_HOST=127.0.0.1"
echo "export ZAN_TEST_PG_PORT=$port"
echo "export ZAN_TEST_PG_USER=postgres"
echo "export ZAN_TEST_PG_DIR=$dir"
