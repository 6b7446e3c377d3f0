#!/usr/bin/env bash
# Restores a backup of the embedded store (an SQLite file such as STORE.db)
# into the live store, while ZAN, ZAN_PF and the control screens may run:
#   restore-store.sh <store file> <backup file>
# or, for a store whose disk is lost for good, afresh where its path lies now
# (the backup may be the store itself: copied off its disk without its times,
# or on its own disk written to while it was mounted elsewhere):
#   restore-store.sh --new-disk <store file> <backup file>
# The work is the program restore-store beside this script (run.sh installs
# both): the backup goes in through SQLite's backup interface as one write
# into the store's write-ahead log, under the store's write lock, with its
# running numbers raised above every one given; then the log is copied into
# the file and the file recorded as the programs record their checkpoints.
# Run by another account than the programs' (root's cron), it goes by the
# records the programs keep under the account the store belongs to, or
# refuses. What it checks and refuses: platform/StoreRestore.h.
set -euo pipefail
here=$(dirname -- "$(realpath -- "$0")")
program=$here/restore-store
if [ ! -x "$program" ]; then
  echo "restore-store.sh: the program restore-store is not beside the script: $program" >&2
  exit 1
fi
exec "$program" "$@"
