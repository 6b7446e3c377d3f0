#!/usr/bin/env bash
# Backs up the embedded store (an SQLite file such as STORE.db) into a backup
# file, while ZAN, ZAN_PF and the control screens may run:
#   backup-store.sh <store file> <backup file>
# One consistent copy through SQLite's backup, its write-ahead log included.
# The store is only read, and never made: a store whose disk is away (or
# cannot be told to be there), or that is gone, empty or no database, is
# refused with the words the programs use for it, and nothing is written. The copy is made beside the
# backup file under another name and checked (whole, with the tables of
# every store of this system) before it takes the backup's name, so a
# refusal or a failure leaves the last backup under that name as it was.
# Prints nothing when it backed up (but that a file put over the store was
# read alone); a refusal says why on stderr and exits 1.
set -euo pipefail

say() {
  echo "backup-store.sh: $*" >&2
}
if [ $# -ne 2 ]; then
  say "usage: backup-store.sh <store file> <backup file>"
  exit 1
fi
store=$1
backup=$2
kept="nothing was written; $backup is as it was"

# While the store's disk is away, what lies at the path is an older copy
# under the mount, or nothing: backed up, it would be put over the last good
# backup. The program store-disk beside this script (run.sh installs both)
# knows the disk the programs took the store up on, whichever account runs
# the script (root's cron): it reads the record of the account the store
# belongs to, and says so where it cannot.
here=$(dirname -- "$(realpath -- "$0")")
if [ ! -x "$here/store-disk" ]; then
  say "the program store-disk is not beside the script: $here/store-disk; $kept."
  exit 1
fi
status=0
away=$("$here/store-disk" "$store") || status=$?
if [ "$status" -eq 1 ]; then
  # The first line why, the second the step that brings the store's disk
  # back, then perhaps the way for the store itself copied off its disk, or
  # for its own disk written to while it was mounted elsewhere.
  why=${away%%$'\n'*}
  rest=${away#*$'\n'}
  step=${rest%%$'\n'*}
  say "$why; $kept. $step Then back up."
  [ "$rest" = "${rest#*$'\n'}" ] || say "${rest#*$'\n'}"
  exit 1
elif [ "$status" -eq 3 ]; then
  say "the store's disk cannot be told: $away; $kept."
  exit 1
elif [ "$status" -ne 0 ]; then
  say "the store's disk could not be told (store-disk ended with status $status); $kept."
  exit 1
fi

# The programs' own words for a store that is not there, or is no store.
if [ ! -e "$store" ]; then
  say "找不到資料庫檔案:$store; $kept. Put the store back, or a backup in with restore-store.sh."
  exit 1
fi
if [ ! -f "$store" ] || [ "$(head -c 15 -- "$store" 2> /dev/null)" != "SQLite format 3" ]; then
  say "資料庫檔案是空的或不是資料庫:$store; $kept. Put a backup in with restore-store.sh."
  exit 1
fi
if [ -d "$backup" ]; then
  say "the backup file is a folder: $backup; nothing was written."
  exit 1
fi

# uri <path>: the path as an SQLite file name URI, so that it opens as it
# names (a "?", "#" or "%" in it is no option) and the options apply.
uri() {
  local path=$1
  path=${path//%/%25}
  path=${path//\?/%3f}
  path=${path//#/%23}
  printf 'file:%s' "$path"
}
# quoted <text>: the text as one argument of an sqlite3 dot command.
quoted() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

folder=$(dirname -- "$backup")
work=$(mktemp -d -- "$folder/.backup-store.XXXXXX" 2> /dev/null) || {
  say "no new file can be made in the backup's folder $folder; $kept."
  exit 1
}
trap 'rm -rf -- "$work"' EXIT
copy=$work/backup.db

# Read only (mode=ro): SQLite opens no file that is not there, and the
# store's pages are never written by the backup. A file the programs found
# put over the store they had open (its record holds their mark) lies
# beside the log of that store, not its own: read with it, SQLite would mix
# the two (a damaged copy, or one that looks whole and is neither). It is
# read alone, from a copy of it in the work folder with no log beside it.
source="$(uri "$store")?mode=ro"
record="$(realpath -- "$store")-checkpoint"
if [ -f "$record" ] && grep -q '^put-over ' -- "$record" 2> /dev/null; then
  if ! cp -- "$store" "$work/alone.db" 2> /dev/null; then
    say "the file put over the store could not be read alone: $store; $kept."
    exit 1
  fi
  source=$(uri "$work/alone.db")
  say "$store was put over the store the programs had open: backed up alone, without the log beside it."
fi
if ! said=$(sqlite3 -bail "$source" ".timeout 10000" ".backup $(quoted "$copy")" 2>&1); then
  say "the store could not be read: $store ($said); $kept."
  exit 1
fi
# The copy is whole and a store of this system.
check=$(sqlite3 -bail "$(uri "$copy")?mode=ro" "PRAGMA integrity_check;" 2>&1) || true
if [ "$check" != ok ]; then
  say "the copy of $store is damaged ($check); $kept."
  exit 1
fi
tables=$(sqlite3 -bail "$(uri "$copy")?mode=ro" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'
  AND name IN ('ORDERH', 'ORDERI', 'xxPARAM', 'xxNO');" 2>&1) || true
if [ "$tables" != 4 ]; then
  say "$store is no store of this system (it lacks ORDERH, ORDERI, xxPARAM or xxNO); $kept."
  exit 1
fi
# On disk before it takes the name, and the name on disk after.
sync -- "$copy"
mv -f -- "$copy" "$backup"
sync -- "$folder"
