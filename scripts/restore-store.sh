#!/usr/bin/env bash
# Restores a backup of the embedded store (an SQLite file such as STORE.db)
# into the live store, while ZAN, ZAN_PF and the control screens may run:
#   restore-store.sh <store file> <backup file>
# The backup goes in through SQLite's backup interface (sqlite3's .restore),
# as one write into the store's write-ahead log: every running program sees
# the backup's rows at its next read, as it sees any other program's change,
# and the old log is never replayed over them. Afterwards the log is copied
# into the file and emptied, and the file it leaves is recorded in the
# store's checkpoint record (<store file>-checkpoint), as the programs record
# each of their checkpoints: the programs that found the file replaced under
# them (a copy put over it with cp or mv) take it up again, and no other
# write ever makes them.
# The running numbers (RNo of the store's tables, xxNO's next numbers) never
# go back: the backup gets the highest of its own, the live store's and the
# ones the last checkpoint recorded (a copy put over the file destroyed the
# file's own).
# Refused, with the store left as it was: a backup that is no SQLite file, or
# no store of this system, or the store itself; a store path that holds
# something other than an SQLite file. A store file that is gone gets the
# backup in its place; the log it left is kept aside beside it. So is a log
# that is not the store file's own (another store's, an older copy put back):
# once no program of the system has the store open, it is moved aside, so
# that SQLite never reads its pages as the store's.
set -euo pipefail

# How long the restore waits for a program that is writing (ms).
WAIT_MS=${RESTORE_WAIT_MS:-30000}
# How long it waits for the programs that refused a log not the file's own
# to let the store go (they try again after a pause of up to 30 s).
SESSIONS_WAIT_S=${RESTORE_SESSIONS_WAIT_S:-45}
TRUNCATE_WAIT_MS=3000
# The tables every store of this system has.
STORE_TABLES="'orderh','orderi','xxparam','xxno'"
# The store's running numbers as CSV lines: kind, table or number type,
# number code, partition, number (the checkpoint record keeps them so).
NUMBERS_SQL="SELECT 'seq', name, '', '', seq FROM sqlite_sequence;
SELECT 'no', NoType, NoCode, NoBy, NoNext FROM xxNO WHERE NoNext IS NOT NULL;"
# Raises the backup's numbers to the highest of each in restore_numbers: the
# same raise the programs run on a store that changed while they were stopped.
here=$(dirname -- "$(realpath -- "$0")")
RAISE_SQL_FILE=$here/raise-running-numbers.sql
[ -f "$RAISE_SQL_FILE" ] || RAISE_SQL_FILE=$here/../platform/raise-running-numbers.sql

fail() {
  echo "restore-store.sh: $*" >&2
  exit 1
}

[ $# -eq 2 ] || fail "usage: restore-store.sh <store file> <backup file>"
command -v sqlite3 > /dev/null || fail "sqlite3 is not installed (scripts/install-deps.sh installs it)"
command -v flock > /dev/null || fail "flock is not installed (util-linux)"
[ -f "$RAISE_SQL_FILE" ] || fail "raise-running-numbers.sql is not beside the script: $RAISE_SQL_FILE"
store=$(realpath -m -- "$1")
backup=$(realpath -m -- "$2")
record=$store-checkpoint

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

# The programs make no checkpoint, and record none, until the restore has
# recorded the file it leaves; a program that finds the file changed waits
# for that record.
[ ! -L "$record" ] || fail "the store's checkpoint record is a link: $record"
made_record=$([ -e "$record" ] || echo yes)
exec 9<> "$record" || fail "the store's checkpoint record cannot be opened: $record"
# As writable as the store file: every program that writes the store records
# its checkpoints there.
[ -z "$made_record" ] || [ ! -e "$store" ] || chmod --reference="$store" -- "$record" || true
flock -w $((WAIT_MS / 1000 + 1)) 9 || fail "the store's checkpoint record stays locked: $record"

# A store file that is gone left its log: no file can take it up any more,
# and the backup's file would. It is kept aside, never removed.
if [ ! -e "$store" ] && [ -s "$store-wal" ]; then
  aside=$store-wal.gone-$(date +%Y%m%d-%H%M%S)
  mv -- "$store-wal" "$aside" || fail "the log of the store file that is gone cannot be set aside: $store-wal"
  echo "restore-store.sh: the store file is gone; its write-ahead log is kept as $aside" >&2
fi

# The running numbers go into the copy where they are higher, so that they
# go in with the backup in one write: the ones the last checkpoint recorded,
# and the store's as its file and its whole log give them, read before a
# log that is not the file's own is set aside (it can only raise them, and
# the programs may count it as the file's own). They are read
# from copies of the two, where the log is read from its start: after a copy
# was put over the file, SQLite on the live store would read the copy alone
# once the log had been copied into the old file.
numbers=$work/numbers.csv
cp -- "$RAISE_SQL_FILE" "$work/raise.sql"
tail -n +2 -- "$record" > "$numbers"
if [ -e "$store" ] && cp -- "$store" "$work/live.db" &&
  { [ ! -e "$store-wal" ] || cp -- "$store-wal" "$work/live.db-wal"; } &&
  live=$(sqlite3 -csv "$work/live.db" "$NUMBERS_SQL" 2> /dev/null) && [ -n "$live" ]; then
  printf '%s\n' "$live" >> "$numbers"
fi
# A log beside the file whose salts (bytes 16 to 23 of its header) are not
# the ones the record names is not the file's own: the programs refuse it.
# Once they have let the store go (none joins while the record is locked),
# it is moved aside with SQLite's index of it left to be built anew.
log_salts() {
  [ "$(od -An -tx1 -N4 -- "$1" 2> /dev/null | tr -d ' \n')" = 377f0682 ] ||
    [ "$(od -An -tx1 -N4 -- "$1" 2> /dev/null | tr -d ' \n')" = 377f0683 ] || return 0
  od -An -tx1 -j16 -N8 -- "$1" | tr -d ' \n'
}
# Whether no program holds the store: its sessions file is missing, or
# locked here once they let it go; never through a link, never made here.
sessions_let_go() {
  [ ! -L "$store-sessions" ] || return 1
  [ -e "$store-sessions" ] || return 0
  [ -f "$store-sessions" ] && exec 8< "$store-sessions" && flock -x -w "$SESSIONS_WAIT_S" 8
}
recorded_salts=$(sed -n '1s/.* log=\([0-9a-f]*\).*/\1/p' -- "$record")
if [ -e "$store" ] && [ -s "$store-wal" ] && [ -s "$record" ] &&
  [ -n "$(log_salts "$store-wal")" ] && [ "$(log_salts "$store-wal")" != "$recorded_salts" ]; then
  if sessions_let_go; then
    aside=$store-wal.not-its-own-$(date +%Y%m%d-%H%M%S)
    mv -- "$store-wal" "$aside" || fail "the log that is not the store file's own cannot be set aside: $store-wal"
    echo "restore-store.sh: the write-ahead log beside the store file was not its own; it is kept as $aside" >&2
  else
    echo "restore-store.sh: programs still hold the store; the log beside it is left as it is: $store-wal" >&2
  fi
  exec 8>&-
fi

in_copy "CREATE TABLE restore_numbers (kind TEXT, a TEXT, b TEXT, c TEXT, v TEXT);" \
  ".import --csv $numbers restore_numbers" "BEGIN;" ".read $work/raise.sql" "DROP TABLE restore_numbers;" "COMMIT;" > /dev/null ||
  fail "the running numbers could not be set in the copy"

sqlite3 -bail -cmd ".timeout $WAIT_MS" "$store" ".restore '$copy'" "PRAGMA journal_mode = WAL;" > /dev/null ||
  fail "the backup could not be put in (the store is as it was): $store"
# The programs see the restore in the log already; copied into the file and
# emptied, the log holds nothing of the old store any more. Emptying it
# waits for the programs' reads, but not as long as a program waits for the
# record (10 s) when it finds the file changed.
checkpoint=$(sqlite3 -cmd ".timeout $TRUNCATE_WAIT_MS" "$store" "PRAGMA wal_checkpoint(TRUNCATE);" || true)
[ "${checkpoint%%|*}" = 0 ] ||
  echo "restore-store.sh: the write-ahead log was in use and is copied into the file later: $store" >&2

# The file as the restore left it, once the clock that stamps files has
# passed its modification time (a later write gives another time; where
# the file system keeps whole seconds, the next second), with the pages the
# record keeps (the first and the last three, as the programs read them) and
# its running numbers.
sleep 0.05
[ "$(stat -L -c %y -- "$store" | sed 's/.*\.\([0-9]*\).*/\1/' | tr -d 0)" != "" ] || sleep 2
page_size=$(od -An -tu1 -j16 -N2 -- "$store" | awk '{ size = $1 * 256 + $2; print size == 1 ? 65536 : size }')
pages=$((($(stat -L -c %s -- "$store") + page_size - 1) / page_size))
kept_pages() {
  local page
  for page in $(printf '%s\n' 1 $((pages - 2)) $((pages - 1)) "$pages" | awk '$1 >= 1' | sort -nu); do
    printf ' p%s=%s' "$page" "$(dd if="$store" bs="$page_size" skip=$((page - 1)) count=1 2> /dev/null | sha256sum | cut -c1-16)"
  done
}
# The log the file goes with: none once emptied; else the one the programs
# still read, whose later frames are theirs. And the name the programs open
# the file by.
log_fields() {
  local salts
  [ -s "$store-wal" ] && salts=$(log_salts "$store-wal") && [ -n "$salts" ] || return 0
  printf ' log=%s frames=0 copied=0' "$salts"
}
{
  printf '%s%s%s name=%s\n' "$(stat -L -c '%d %i %s %.9Y %.9Z' -- "$store")" "$(kept_pages)" "$(log_fields)" \
    "$(printf '%s' "$store" | od -An -tx1 | tr -d ' \n')"
  sqlite3 -csv -cmd ".timeout $WAIT_MS" "$store" "$NUMBERS_SQL"
} > "$work/record" && cat -- "$work/record" > "$record" ||
  fail "the restored file could not be recorded, so the programs take it for one put over the store: $record"
sync -f -- "$record" 2> /dev/null || true
exec 9>&-

[ "$(sqlite3 "$store" 'PRAGMA quick_check;')" = ok ] || fail "the restored store fails its check: $store"
echo "restore-store.sh: $backup restored into $store"
