#!/usr/bin/env bash
# Builds ZAN, the kitchen display, and ZAN_PF, the print-file import service,
# and starts ZAN in a demo install folder (Debian 12; installs what it needs
# when run as root). ZAN starts ZAN_PF beside it (ZAN_PF=Y in ZAN.INI):
#   demo/ZAN             the kitchen display (its folder is its program folder)
#   demo/ZAN_PF          the import service, started by ZAN
#   demo/ZAN.INI         the settings both read: the embedded SQLite store
#                        demo/STORE.db, the four POS folders, store number S001
#   demo/STORE.db        the store, with a small menu (dish codes 101 ... 302)
#                        and a dining area (scripts/demo-menu.sql)
#   demo/ItemB.txt       the beverage list
#   demo/alert.wav       the new-order sound, made here
#   demo/backup-store.sh   backs demo/STORE.db up while the programs run (never
#                        an empty backup, never one over the last good one),
#                        with the program store-disk beside it that tells
#                        whether the store's disk is there
#   demo/restore-store.sh  puts a backup of demo/STORE.db back while the programs run,
#                        with the program restore-store beside it that does the work
#   demo/POS1 .. POS4    where the POS terminals drop their print files
#   demo/samples/        the sample print files, dated today
#   demo/KC01/           a second station: ZAN /KC01, the kitchen control screen
#   demo/ITEMOUT/        a third station: ZAN --item-out <item>, the dish-out screen
#   demo/settings.ini    the demo's settings store (the programs' registry),
#                        which ZAN_SETTINGS_FILE points every program at: the
#                        pass printer "CPrinter" on port LPT1, and LPT1 the
#                        file demo/PRINTOUT/LPT1.prn
#   demo/PRINTOUT/       what the pass printer prints: the dish-out screen's
#                        tickets, as the ESC/POS bytes the printer would get
# ZAN connects to the store 30 seconds after its screen opens; the service
# starts 50 seconds after ZAN_PF's window opens (ZAN_PF_START_DELAY=<seconds>
# changes that). Drop a print file into a POS folder to see it on the screen,
# for example: cp demo/samples/*A00001.PRT demo/POS1/
# An existing demo/ZAN.INI is kept (ZAN_PF=Y is added when it has no ZAN_PF
# key), and so are the stations' ZAN.INI files and demo/settings.ini. A program is installed beside
# the one in place and renamed over it, so run.sh can run again while ZAN_PF
# (or ZAN) runs from the demo folder.
# BUILD_DIR and DEMO_DIR choose other folders; DEMO_NO_BUILD=1 takes the
# programs already built in BUILD_DIR; DEMO_BACKGROUND=1 starts ZAN in the
# background and returns.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build-release}
DEMO_DIR=${DEMO_DIR:-demo}

# ZAN.INI names the demo's folders (the POS folders, the store), and the
# programs read it in code page 950 (Big5): a folder whose name that code
# page cannot write (an accented letter, "café") would reach them garbled,
# and no print file would ever be imported. Refused before anything is
# installed, built or started.
demo_path=$DEMO_DIR
[ "${demo_path#/}" != "$demo_path" ] || demo_path=$ROOT/$DEMO_DIR
# unwritable_characters <text>: the characters of the text that code page 950
# cannot write, each once, in their order.
unwritable_characters() {
  local text=$1 found="" character i
  for ((i = 0; i < ${#text}; i++)); do
    character=${text:i:1}
    case $found in *"$character"*) continue ;; esac
    printf '%s' "$character" | iconv -f UTF-8 -t CP950 > /dev/null 2>&1 || found+=$character
  done
  printf '%s' "$found"
}
if ! printf '%s' "$demo_path" | iconv -f UTF-8 -t CP950 > /dev/null 2>&1; then
  bad=$(LC_ALL=C.UTF-8 unwritable_characters "$demo_path")
  echo "run.sh: the demo folder $demo_path has characters that code page 950 (Big5) cannot write (\"$bad\");" \
    "ZAN.INI names the demo's folders in code page 950, so ZAN and ZAN_PF would not find them." \
    "Nothing was started. Choose a folder whose name has only characters of code page 950" \
    "(Chinese, English letters, digits), for example DEMO_DIR=/tmp/demo ./run.sh." >&2
  exit 1
fi

if [ -z "${DEMO_NO_BUILD:-}" ]; then
  scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
  cmake --build "$BUILD_DIR" --target ZAN ZAN_PF restore-store store-disk import_bench import_floor order_screen_bench dayend_bench
fi

# A running program keeps its file open: the new one goes in beside it and
# takes its name in one step; the running copy goes on with the old file.
install_program() {
  local source=$1 target=$2
  cp "$source" "$target.new.$$"
  chmod 755 "$target.new.$$"
  mv -f "$target.new.$$" "$target"
}

# write_new_file <file> <encoding> <lines...>: a new file, CR LF, in the
# encoding, readable by its owner only (it may hold passwords), in place
# only once whole; an existing one is kept.
write_new_file() {
  local file=$1 encoding=$2
  shift 2
  [ -f "$file" ] && return 0
  (umask 077 && printf '%s\r\n' "$@" | iconv -f UTF-8 -t "$encoding" > "$file.new.$$" && mv -f "$file.new.$$" "$file")
}
# write_ini <file> <lines...>: a program's ini file, in code page 950 as the
# programs read it (a path in a Chinese folder name included).
write_ini() {
  write_new_file "$1" CP950 "${@:2}"
}
# write_settings <file> <lines...>: the settings store, Qt's ini file in UTF-8.
write_settings() {
  write_new_file "$1" UTF-8 "${@:2}"
}

mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
# shell_word <text>: the text as one word of a bash command line: in single
# quotes, a quote in it closed, escaped and opened again. Every path in a
# command run.sh prints goes through it, so that any folder name (blanks,
# quotes, Chinese) is copied and run as it is, whatever the locale.
shell_word() {
  local quote="'\\''"
  printf "'%s'" "${1//\'/$quote}"
}
# store_left_traces: the demo's store file is missing (or empty, as sqlite3
# leaves a file it was run on where none was), but a store was there: its
# log or its checkpoint record lies in the folder, or the programs of the
# demo have used a store (LastStore.txt). The store was moved or deleted,
# and a new one made in its place would take its orders and numbers away;
# the programs never make one there either.
store_left_traces() {
  [ -s "$DEMO/STORE.db-wal" ] || [ -s "$DEMO/STORE.db-checkpoint" ] || [ -e "$DEMO/LastStore.txt" ]
}
if [ ! -s "$DEMO/STORE.db" ] && store_left_traces; then
  {
    echo "run.sh: the demo's store $DEMO/STORE.db is missing or empty, but a store was there (its log, its record"
    echo "  STORE.db-checkpoint or LastStore.txt lie in $DEMO): nothing in it was changed and nothing started."
    echo "  Put the store file back where it was (its orders and log are taken up), or put a backup in:"
    echo "  $(shell_word "$DEMO/restore-store.sh") $(shell_word "$DEMO/STORE.db") <backup file>"
    echo "  (never by copying it over STORE.db: the restore closes again what day-ends closed since the backup and"
    echo "  names the print files to put into a POS folder again); then run ./run.sh again."
    echo "  To start the demo afresh instead: stop ZAN and ZAN_PF, then rm -rf $(shell_word "$DEMO")."
  } >&2
  exit 1
fi
for n in 1 2 3 4; do mkdir -p "$DEMO/POS$n"; done
install_program "$BUILD_DIR/import_service/ZAN_PF" "$DEMO/ZAN_PF"
install_program "$BUILD_DIR/kitchen_display/ZAN" "$DEMO/ZAN"
install_program scripts/restore-store.sh "$DEMO/restore-store.sh"
install_program scripts/backup-store.sh "$DEMO/backup-store.sh"
install_program "$BUILD_DIR/tools/restore-store" "$DEMO/restore-store"
install_program "$BUILD_DIR/tools/store-disk" "$DEMO/store-disk"
# Read by the restore of earlier versions; the program holds it now.
rm -f "$DEMO/raise-running-numbers.sql"
[ -f "$DEMO/ItemB.txt" ] || cp import_service/samples/ItemB.txt "$DEMO/ItemB.txt"
if [ -f "$DEMO/ZAN.INI" ] && ! grep -qi '^[[:space:]]*ZAN_PF[[:space:]]*=' "$DEMO/ZAN.INI"; then
  # A demo folder made for ZAN_PF alone: let ZAN start the service. The
  # file holds one section, PARAM, so the key lands there.
  printf 'ZAN_PF=Y\r\n' >> "$DEMO/ZAN.INI"
fi
# An empty DataSource is the embedded store <Catalog>.db in the program folder.
write_ini "$DEMO/ZAN.INI" '[PARAM]' 'AppTitle=ZAN' 'DataSource=' 'Catalog=STORE' 'StoreNo=S001' 'ZAN_PF=Y' \
  'BellCount=3' "KPFileDir1=$DEMO/POS1" "KPFileDir2=$DEMO/POS2" "KPFileDir3=$DEMO/POS3" "KPFileDir4=$DEMO/POS4" \
  'OFPrinter='

if [ ! -s "$DEMO/STORE.db" ]; then
  # A new store with its tables and today as its business date (else the
  # first connect asks to confirm the business date it sets).
  sqlite3 "$DEMO/STORE.db" < schema/sqlite.sql
  sqlite3 "$DEMO/STORE.db" "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', strftime('%Y/%m/%d', 'now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'));"
fi
# The menu with its dish codes and the dining area, for the control and
# dish-out screens; only what the store lacks (the store may be in use).
sqlite3 "$DEMO/STORE.db" < scripts/demo-menu.sql >/dev/null

# The other stations of the pass: one copy of ZAN runs per program folder,
# so each has its own folder with its own ZAN.INI on the demo store.
mkdir -p "$DEMO/KC01" "$DEMO/ITEMOUT"
install_program "$BUILD_DIR/kitchen_display/ZAN" "$DEMO/KC01/ZAN"
install_program "$BUILD_DIR/kitchen_display/ZAN" "$DEMO/ITEMOUT/ZAN"
write_ini "$DEMO/KC01/ZAN.INI" '[PARAM]' 'AppTitle=ZAN' 'StoreNo=S001' 'PrintItemOut=U' \
  "GCNT=Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=$DEMO/STORE.db;"
write_ini "$DEMO/ITEMOUT/ZAN.INI" '[PARAM]' 'AppTitle=ZAN' 'StoreNo=S001' "DataSource=$DEMO/STORE.db"

# The demo's settings store: a new one names the pass printer, so that the
# dish-out screen prints its tickets (the item ticket needs a printer named
# "CPrinter"; it writes raw ESC/POS bytes to port LPT1). "CPrinter" is the
# printer on LPT1, and LPT1 a file in the port output folder PRINTOUT/,
# which collects the tickets in order. The port's file must be there
# already: a port is never created. Written as the store's own ini file
# before any program reads it; an existing store is kept.
SETTINGS="$DEMO/settings.ini"
PRINTOUT="$DEMO/PRINTOUT"
mkdir -p "$PRINTOUT"
[ -e "$PRINTOUT/LPT1.prn" ] || : > "$PRINTOUT/LPT1.prn"
# settings_value <text>: the text as a quoted value of the store's file.
settings_value() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}
write_settings "$SETTINGS" '[Printers]' 'CPrinter\Device=LPT1' 'CPrinter\Backend=escpos' '' \
  '[Programs]' "Harbex\\Ports\\LPT1=$(settings_value "$PRINTOUT/LPT1.prn")" \
  "Harbex\\Ports\\OutputFolder=$(settings_value "$PRINTOUT")"
export ZAN_SETTINGS_FILE="$SETTINGS"

# The sample print files as today's: the date in their names and lines.
mkdir -p "$DEMO/samples"
TODAY=$(date +%Y%m%d)
TODAY_SLASHED=$(date +%Y/%m/%d)
for sample in import_service/samples/POS20240501*.PRT; do
  name=$(basename "$sample")
  # The dates are ASCII digits and "/", which no CP950 character's bytes hold.
  LC_ALL=C sed "s#2024/05/01#$TODAY_SLASHED#g" "$sample" > "$DEMO/samples/${name/20240501/$TODAY}"
done

# The new-order sound: a short two-tone chime.
if [ ! -f "$DEMO/alert.wav" ] && command -v sox > /dev/null; then
  sox -n -r 22050 -c 1 -b 16 "$DEMO/alert.wav" synth 0.18 sine 1320 synth 0.18 sine 880 fade 0 0.36 0.05 vol 0.6 \
    2> /dev/null || sox -n -r 22050 -c 1 -b 16 "$DEMO/alert.wav" synth 0.35 sine 1000 vol 0.6
fi

# The first sample under the first name of today that neither LOG nor POS1
# holds: a new print file, as a terminal would number it. (A name LOG holds
# already would be filed beside the earlier file.)
new_print_file() {
  local n=1 name
  while :; do
    name=$(printf 'POS%sA%05d.PRT' "$TODAY" "$n")
    if [ ! -e "$DEMO/LOG/$name" ] && [ ! -e "$DEMO/POS1/$name" ]; then
      echo "$name"
      return
    fi
    n=$((n + 1))
  done
}
# station_command <folder> <arguments...>: how to start ZAN as the station
# of its folder in the demo, on the demo's settings store.
station_command() {
  echo "(cd $(shell_word "$DEMO/$1") && ZAN_SETTINGS_FILE=$(shell_word "$SETTINGS") ./ZAN ${*:2})"
}
# What to try, said by the first run and by a run while the programs run.
tell_what_to_try() {
  local name target="$DEMO/POS1/"
  name=$(new_print_file)
  [ "$name" = "POS${TODAY}A00001.PRT" ] || target="$DEMO/POS1/$name"
  echo "run.sh: try: cp $(shell_word "$DEMO/samples/POS${TODAY}A00001.PRT") $(shell_word "$target")"
  echo "run.sh: the kitchen control screen: $(station_command KC01 /KC01);" \
    "the dish-out screen: $(station_command ITEMOUT --item-out 雞腿飯)"
  echo "run.sh: the pass printer CPrinter on LPT1 prints into $PRINTOUT/LPT1.prn (ESC/POS, code page 950);" \
    "read its tickets without the printer's commands:" \
    "LC_ALL=C sed 's/\x1b@//g; s/\x1b[!3adi].//g; s/\x1c!.//g; s/\r\$//' $(shell_word "$PRINTOUT/LPT1.prn") | iconv -f CP950 -t UTF-8"
}
cd "$DEMO"
# running_copy <program>: the process id of the copy of the program that runs
# from the demo folder, nothing when none runs. Its lock file's first line
# names the process that took the lock, but the file stays when that process
# dies (kill -9, a power cut), and after a restart its number may be another
# process's: the copy runs only while that process holds the kernel's lock on
# the file (flock, let go however the process ends) and is not ending.
running_copy() {
  local lock=".$1.lock" pid
  [ -f "$lock" ] || return 1
  pid=$(head -1 "$lock" 2> /dev/null)
  [[ $pid =~ ^[1-9][0-9]*$ ]] && holds_lock "$pid" "$lock" && ! ending "$pid" && echo "$pid"
}
# holds_lock <pid> <file>: the process holds a write lock (flock) on the file,
# as the kernel's table of locks says.
holds_lock() {
  local major minor inode
  read -r major minor inode < <(stat -L -c '%Hd %Ld %i' -- "$2" 2> /dev/null) || return 1
  awk -v pid="$1" -v file="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
    '$2 == "FLOCK" && $4 == "WRITE" && $5 == pid && $6 == file { found = 1 } END { exit !found }' /proc/locks
}
# ending <pid>: the process is gone or on its way out: a zombie, its exit
# begun (the kernel's PF_EXITING), or a kill signal waiting for it.
ending() {
  local stat pending mask fields
  stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 0
  # The fields after the command's name (which may hold blanks and brackets):
  # the state first, the flags seventh.
  read -r -a fields <<< "${stat##*) }"
  case ${fields[0]} in Z | X | x) return 0 ;; esac
  ((fields[6] & 0x4)) && return 0
  pending=$(awk '$1 == "SigPnd:" || $1 == "ShdPnd:" { print $2 }' "/proc/$1/status" 2> /dev/null) || return 0
  for mask in $pending; do
    ((0x$mask & 0x100)) && return 0
  done
  return 1
}
# environment_of <pid>: the environment the running program was started with.
environment_of() {
  tr '\0' '\n' < "/proc/$1/environ" 2> /dev/null || true
}
# runs_offscreen <pid>: whether the running program draws its screen
# offscreen, where it has no window (and no button 結束) to reach.
runs_offscreen() {
  local platform
  platform=$(environment_of "$1" | sed -n 's/^QT_QPA_PLATFORM=//p')
  [ "${platform%%:*}" = offscreen ]
}
# display_of <pid>: the display the running program draws on, by the Qt
# platform loaded in it: its X display (Qt takes X where Wayland was tried
# first and not reached, as on a desktop that names both), else its Wayland
# display; nothing when neither is known.
display_of() {
  local maps named=
  maps=$(cat "/proc/$1/maps" 2> /dev/null) || return 0
  case $maps in
    */platforms/libqxcb*) named=DISPLAY ;;
    */platforms/libqwayland*) named=WAYLAND_DISPLAY ;;
    *) return 0 ;;
  esac
  environment_of "$1" | sed -n "s/^$named=//p" | head -1
}
# window_of <pid>: where the running program's window is.
window_of() {
  local display
  display=$(display_of "$1")
  if runs_offscreen "$1"; then
    echo "its screen is offscreen (it was started without a display), so it has no window to reach"
  elif [ -n "$display" ]; then
    echo "its full-screen order screen is open on display $display"
  else
    echo "its full-screen order screen is on the display it was started on"
  fi
}
# zan_pf_value: ZAN.INI's ZAN_PF key, whether ZAN starts ZAN_PF.
zan_pf_value() {
  LC_ALL=C sed -n 's/^[[:space:]]*ZAN_PF[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*$/\1/Ip' ZAN.INI | head -1
}
# stop_command <lock file>: how to end the program that holds the lock: the
# process the kernel names as the holder of the lock file's write lock
# (flock), none when none runs (the number in the file may be another
# process's after a power cut, and a number printed now may be another's by
# the time the line is typed). The lock is found by the file's device and
# inode, not by its path as lslocks prints it (cut at a blank in its
# columns, a Chinese name escaped as \xe6... under LC_ALL=C). When nothing
# holds the lock, or the file is gone, it ends nothing and says nothing. The
# lines that give it end with it, no full stop behind, so that it is copied
# as it is.
stop_command() {
  echo "lslocks -n -r -o PID,TYPE,MODE,MAJ:MIN,INODE | awk -v lock=\"\$(stat -L -c '%Hd:%Ld %i' -- $(shell_word "$1") 2> /dev/null)\" '\$2 == \"FLOCK\" && \$3 == \"WRITE\" && \$4 \" \" \$5 == lock {print \$1}' | xargs -r kill"
}
# start_service_command: how to start ZAN_PF by hand in the demo folder, on
# the demo's settings store, in a session of its own (as ZAN starts it), so
# that the terminal it is typed in may close.
start_service_command() {
  echo "(cd $(shell_word "$DEMO") && ZAN_SETTINGS_FILE=$(shell_word "$SETTINGS") setsid -f ./ZAN_PF > /dev/null 2>&1 < /dev/null)"
}
if zan=$(running_copy ZAN); then
  # A second ZAN in the folder would end at once: the running one stays,
  # and this run started nothing.
  zan_stop="its button 結束 or $(stop_command "$DEMO/.ZAN.lock")"
  runs_offscreen "$zan" && zan_stop=$(stop_command "$DEMO/.ZAN.lock")
  echo "run.sh: ZAN already runs in $DEMO as process $zan and goes on with the program it started with;" \
    "the new one runs from its next start. Stop it with $zan_stop"
  echo "run.sh: $(window_of "$zan"); what it does goes to $DEMO/ZAN.LOG."
  if service=$(running_copy ZAN_PF); then
    echo "run.sh: ZAN_PF runs as process $service: stop it with $(stop_command "$DEMO/.ZAN_PF.lock")"
  else
    # ZAN starts ZAN_PF only as it starts itself: one ended since (a kill -9,
    # a crash) stays away, and the print files wait in the POS folders.
    starts="ZAN starts it only as ZAN starts"
    [ "$(zan_pf_value | tr '[:lower:]' '[:upper:]')" = Y ] || starts="ZAN starts none: ZAN.INI does not say ZAN_PF=Y"
    echo "run.sh: ZAN_PF does not run in $DEMO: the print files wait in the POS folders ($starts)." \
      "Start it with: $(start_service_command)"
  fi
  tell_what_to_try
  exit 0
fi
# What becomes of ZAN_PF as ZAN starts: a copy that runs already is found and
# goes on (ZAN starts no second one); else ZAN starts it when its ZAN.INI
# says ZAN_PF=Y (a kept ZAN.INI may say N).
if service=$(running_copy ZAN_PF); then
  service_start=found
  service_said="ZAN_PF runs there already as process $service and goes on with the program it started with (ZAN starts no second copy; the new one runs from its next start)"
elif [ "$(zan_pf_value | tr '[:lower:]' '[:upper:]')" = Y ]; then
  service_start=started
  service_said="ZAN starts ZAN_PF there"
else
  service_start=none
  service_said="ZAN starts no ZAN_PF: $DEMO/ZAN.INI does not say ZAN_PF=Y"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ "$service_start" = started ]; then
    echo "run.sh: no display; ZAN and the ZAN_PF it starts run without visible windows (QT_QPA_PLATFORM=offscreen)." >&2
  else
    echo "run.sh: no display; ZAN runs without a visible window (QT_QPA_PLATFORM=offscreen)." >&2
  fi
  export QT_QPA_PLATFORM=offscreen
fi
echo "run.sh: ZAN runs in $DEMO; $service_said."
if [ "$service_start" = none ]; then
  echo "run.sh: its log is $DEMO/ZAN.LOG (code page 950)."
else
  echo "run.sh: the logs are $DEMO/ZAN.LOG and $DEMO/ZAN_PF.LOG (code page 950)."
fi
tell_what_to_try
# How to stop ZAN_PF, while one runs or ZAN starts one.
tell_how_to_stop_service() {
  [ "$service_start" = none ] ||
    echo "run.sh: ZAN_PF keeps running after ZAN ends: stop it with $(stop_command "$DEMO/.ZAN_PF.lock")"
}
# leads_session <pid>: the process leads a session of its own (or is gone).
leads_session() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 0
  # The fields after the command's name: the state, the parent, the process
  # group, the session.
  read -r -a fields <<< "${stat##*) }"
  [ "${fields[3]}" = "$1" ]
}
if [ -n "${DEMO_BACKGROUND:-}" ]; then
  # In a session of its own: the terminal closing (or the session this
  # script ran in ending) hangs up that terminal's processes, and a hang-up
  # ends ZAN as its exit does. (A background job of a script leads no
  # process group, so setsid starts ZAN itself: $! is ZAN's.) This script
  # ends only once ZAN has left its session: a terminal that ran it as its
  # command hangs up its processes as it ends.
  setsid ./ZAN > /dev/null 2>&1 < /dev/null &
  zan=$!
  for _ in $(seq 100); do
    leads_session "$zan" && break
    sleep 0.05
  done
  echo "run.sh: ZAN runs in the background as process $zan: stop it with $(stop_command "$DEMO/.ZAN.lock")"
  tell_how_to_stop_service
  exit 0
fi
# ZAN drawn offscreen (no display, or QT_QPA_PLATFORM said so) has no
# button to reach.
screen_platform=${QT_QPA_PLATFORM:-}
if [ "${screen_platform%%:*}" = offscreen ]; then
  echo "run.sh: stop ZAN with Ctrl+C here (its screen is offscreen, with no button 結束 to reach)."
else
  echo "run.sh: stop ZAN with its button 結束 or Ctrl+C here."
fi
tell_how_to_stop_service
# Not exec: the lines above must be true while ZAN runs, and the end says
# what runs on.
status=0
./ZAN || status=$?
if service=$(running_copy ZAN_PF); then
  echo "run.sh: ZAN ended; ZAN_PF keeps running as process $service: stop it with $(stop_command "$DEMO/.ZAN_PF.lock")"
else
  echo "run.sh: ZAN ended."
fi
exit $status
