#!/usr/bin/env bash
# Builds ZAN_PF, the print-file import service, and starts it in a demo
# install folder (Debian 12; installs what it needs when run as root):
#   demo/ZAN_PF          the program (its folder is its program folder)
#   demo/ZAN.INI         the settings: the embedded SQLite store demo/STORE.db,
#                        the four POS folders, store number S001
#   demo/ItemB.txt       the beverage list
#   demo/POS1 .. POS4    where the POS terminals drop their print files
# The service starts 50 seconds after the window opens (or at once with the
# button 啟動服務). Drop a print file into a POS folder to import it, for
# example: cp import_service/samples/POS20240501A00001.PRT demo/POS1/
# An existing demo/ZAN.INI is kept. BUILD_DIR and DEMO_DIR choose other folders.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build-release}
DEMO_DIR=${DEMO_DIR:-demo}

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
cmake --build "$BUILD_DIR" --target ZAN_PF

mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
for n in 1 2 3 4; do mkdir -p "$DEMO/POS$n"; done
cp "$BUILD_DIR/import_service/ZAN_PF" "$DEMO/ZAN_PF"
[ -f "$DEMO/ItemB.txt" ] || cp import_service/samples/ItemB.txt "$DEMO/ItemB.txt"
if [ ! -f "$DEMO/ZAN.INI" ]; then
  # An empty DataSource is the embedded store <Catalog>.db in the program folder.
  umask 077
  printf '[PARAM]\r\nDataSource=\r\nCatalog=STORE\r\nStoreNo=S001\r\nKPFileDir1=%s\r\nKPFileDir2=%s\r\nKPFileDir3=%s\r\nKPFileDir4=%s\r\nOFPrinter=\r\n' \
    "$DEMO/POS1" "$DEMO/POS2" "$DEMO/POS3" "$DEMO/POS4" > "$DEMO/ZAN.INI"
  umask 022
fi

if [ ! -f "$DEMO/STORE.db" ]; then
  # A new store with its tables and today as its business date (else the
  # first connect asks to confirm the business date it sets).
  sqlite3 "$DEMO/STORE.db" < schema/sqlite.sql
  sqlite3 "$DEMO/STORE.db" "INSERT INTO xxPARAM (ParamID, ParamValue, FileDate) VALUES ('OPDATE', strftime('%Y/%m/%d', 'now', 'localtime'), strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'));"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; ZAN_PF runs without a visible window (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "run.sh: ZAN_PF runs in $DEMO; its log is $DEMO/ZAN_PF.LOG (code page 950)."
echo "run.sh: try: cp $ROOT/import_service/samples/POS20240501A00001.PRT $DEMO/POS1/"
cd "$DEMO"
exec ./ZAN_PF
