#!/usr/bin/env bash
# Builds ZAN, the kitchen display, and ZAN_PF, the print-file import service,
# and starts ZAN in a demo install folder (Debian 12; installs what it needs
# when run as root). ZAN starts ZAN_PF beside it (ZAN_PF=Y in ZAN.INI):
#   demo/ZAN             the kitchen display (its folder is its program folder)
#   demo/ZAN_PF          the import service, started by ZAN
#   demo/ZAN.INI         the settings both read: the embedded SQLite store
#                        demo/STORE.db, the four POS folders, store number S001
#   demo/ItemB.txt       the beverage list
#   demo/POS1 .. POS4    where the POS terminals drop their print files
# ZAN connects to the store 30 seconds after its screen opens; the service
# starts 50 seconds after ZAN_PF's window opens (ZAN_PF_START_DELAY=<seconds>
# changes that). Drop a print file into a POS folder to see it on the screen,
# for example: cp import_service/samples/POS20240501A00001.PRT demo/POS1/
# An existing demo/ZAN.INI is kept (ZAN_PF=Y is added when it has no ZAN_PF
# key). BUILD_DIR and DEMO_DIR choose other folders.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build-release}
DEMO_DIR=${DEMO_DIR:-demo}

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
cmake --build "$BUILD_DIR" --target ZAN ZAN_PF import_bench import_floor order_screen_bench dayend_bench

mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
for n in 1 2 3 4; do mkdir -p "$DEMO/POS$n"; done
cp "$BUILD_DIR/import_service/ZAN_PF" "$DEMO/ZAN_PF"
cp "$BUILD_DIR/kitchen_display/ZAN" "$DEMO/ZAN"
[ -f "$DEMO/ItemB.txt" ] || cp import_service/samples/ItemB.txt "$DEMO/ItemB.txt"
if [ ! -f "$DEMO/ZAN.INI" ]; then
  # An empty DataSource is the embedded store <Catalog>.db in the program folder.
  umask 077
  printf '[PARAM]\r\nAppTitle=ZAN\r\nDataSource=\r\nCatalog=STORE\r\nStoreNo=S001\r\nZAN_PF=Y\r\nBellCount=3\r\nKPFileDir1=%s\r\nKPFileDir2=%s\r\nKPFileDir3=%s\r\nKPFileDir4=%s\r\nOFPrinter=\r\n' \
    "$DEMO/POS1" "$DEMO/POS2" "$DEMO/POS3" "$DEMO/POS4" > "$DEMO/ZAN.INI"
  umask 022
elif ! grep -qi '^[[:space:]]*ZAN_PF[[:space:]]*=' "$DEMO/ZAN.INI"; then
  # A demo folder made for ZAN_PF alone: let ZAN start the service. The
  # file holds one section, PARAM, so the key lands there.
  printf 'ZAN_PF=Y\r\n' >> "$DEMO/ZAN.INI"
fi

if [ ! -f "$DEMO/STORE.db" ]; then
  # A new store with its tables and today as its business date (else the
  # first connect asks to confirm the business date it sets).
  sqlite3 "$DEMO/STORE.db" < schema/sqlite.sql
  sqlite3 "$DEMO/STORE.db" "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', strftime('%Y/%m/%d', 'now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'));"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; ZAN and ZAN_PF run without visible windows (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "run.sh: ZAN runs in $DEMO and starts ZAN_PF there; their logs are $DEMO/ZAN.LOG and $DEMO/ZAN_PF.LOG (code page 950)."
echo "run.sh: try: cp $ROOT/import_service/samples/POS20240501A00001.PRT $DEMO/POS1/"
cd "$DEMO"
exec ./ZAN
