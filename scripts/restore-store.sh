#!/usr/bin/env bash
# Restores a backup of the embedded store (an SQLite file such as STORE.db)
# into the live store, while ZAN, ZAN_PF and the control screens may run:
#   restore-store.sh <store file> <backup file>
# The backup goes in through SQLite's backup interface (sqlite3's .restore),
# as one write into the store's write-ahead log: every running program sees
# the backup's rows at its next read, as it sees any other program's change,
# and the old log is never replayed over them. Afterwards the log is copied
# into the file and emptied, so the programs that found the file replaced
# under them (a copy put over it with cp or mv) take it up again.
# The running numbers (RNo) of the store's tables never go back: rows made
# after the restore get numbers above any a screen has seen.
# Refused, with the store left as it was: a backup that is no SQLite file, or
# no store of this system, or the store itself; a store path that holds
# something other than an SQLite file.
set -euo pipefail

# How long the restore waits for a program that is writing (ms).
WAIT_MS=${RESTORE_WAIT_MS:-30000}
# The tables every store of this system has.
STORE_TABLES="'orderh','orderi','xxparam','xxno'"

fail() {
  echo "restore-store.sh: $*" >&2
  exit 1
}

[ $# -eq 2 ] || fail "usage: restore-store.sh <store file> <backup file>"
command -v sqlite3 > /dev/null || fail "sqlite3 is not installed (scripts/install-deps.sh installs it)"
store=$(realpath -m -- "$1")
backup=$(realpath -m -- "$2")

is_sqlite_file() {
  [ "$(head -c 16 -- "$1" | od -An -c | tr -d ' \n')" = 'SQLiteformat3\0' ]
}

[ -f "$backup" ] && [ -r "$backup" ] || fail "no backup file to read: $backup"
is_sqlite_file "$backup" || fail "not an SQLite file: $backup"
[ -d "$(dirname -- "$store")" ] || fail "no folder for the store: $(dirname -- "$store")"
if [ -e "$store" ]; then
  [ -f "$store" ] && is_sqlite_file "$store" || fail "the store path holds no SQLite file: $store"
  [ "$(stat -L -c %d:%i -- "$store")" != "$(stat -L -c %d:%i -- "$backup")" ] ||
    fail "the backup is the store itself: $backup"
elif [ -s "$store-wal" ]; then
  # Its log would be taken up as the new file's.
  fail "the store file is gone but its write-ahead log is still there: $store-wal"
fi

# The backup is read from a copy of its own: it cannot change under the
# restore, its numbers can be set before it goes in, and its path goes into
# sqlite3's command without quoting.
work=$(mktemp -d "${TMPDIR:-/tmp}/restore-store.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
case "$work" in *[!A-Za-z0-9/._-]*) fail "the temporary folder's name cannot be used: $work" ;; esac
copy=$work/backup.db
cp -- "$backup" "$copy"
in_copy() { sqlite3 -bail "$copy" "$@" 2>&1; }

[ "$(in_copy 'PRAGMA journal_mode = DELETE;' 'PRAGMA quick_check;' | tail -1)" = ok ] ||
  fail "the backup is damaged: $backup"
[ "$(in_copy "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN ($STORE_TABLES);")" = 4 ] ||
  fail "not a store of this system (no ORDERH, ORDERI, xxPARAM and xxNO): $backup"

# The live store's running numbers go into the copy where they are higher,
# so that they go in with the backup in one write. A store that cannot be
# read has none to give.
if [ -e "$store" ]; then
  numbers=$(sqlite3 -cmd ".timeout $WAIT_MS" "$store" "SELECT printf(
      'UPDATE sqlite_sequence SET seq = max(seq, %d) WHERE name = %Q; INSERT INTO sqlite_sequence (name, seq)
       SELECT %Q, %d WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = %Q)
       AND EXISTS (SELECT 1 FROM sqlite_master WHERE type = ''table'' AND name = %Q);',
      seq, name, name, seq, name, name) FROM sqlite_sequence;" 2> /dev/null) || numbers=""
  if [ -n "$numbers" ]; then
    in_copy "BEGIN;" "$numbers" "COMMIT;" > /dev/null || fail "the running numbers could not be set in the copy"
  fi
fi

sqlite3 -bail -cmd ".timeout $WAIT_MS" "$store" ".restore '$copy'" "PRAGMA journal_mode = WAL;" > /dev/null ||
  fail "the backup could not be put in (the store is as it was): $store"
# The programs see the restore in the log already; copied into the file and
# emptied, the log holds nothing of the old store any more.
checkpoint=$(sqlite3 -cmd ".timeout $WAIT_MS" "$store" "PRAGMA wal_checkpoint(TRUNCATE);")
[ "${checkpoint%%|*}" = 0 ] ||
  echo "restore-store.sh: the write-ahead log was in use and is copied into the file later: $store" >&2
[ "$(sqlite3 "$store" 'PRAGMA quick_check;')" = ok ] || fail "the restored store fails its check: $store"
echo "restore-store.sh: $backup restored into $store"
