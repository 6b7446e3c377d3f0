#!/usr/bin/env bash
# Builds Tolvix, the update service, and runs it in a demo install folder
# against a local FTP server (pyftpdlib on 127.0.0.1, port 2121):
#   demo-tolvix/program/Tolvix   the program (its folder is its program folder)
#   demo-tolvix/program/Tolvix.INI  host 127.0.0.1, user store / password demo,
#                                a 20-second interval, the backup folder, the
#                                public key of "head office"
#   demo-tolvix/program/FileSetting.csv  upload OUT -> SALES, receive MENU -> IN
#   demo-tolvix/OUT, IN, BACKUP  the store's folders, beside the program
#                                folder: no receive rule writes beneath it
#   demo-tolvix/ftp/             what the FTP server serves: SALES, MENU and
#                                UPDATE with an update program and its
#                                signed manifest
#   demo-tolvix/hq-key.pem       head office's private key (signs updates)
# The service starts 5 seconds after the window opens. Ctrl+C ends both.
# An existing demo folder is kept. BUILD_DIR and DEMO_DIR choose other folders.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release}
DEMO_DIR=${DEMO_DIR:-demo-tolvix}
PORT=${TOLVIX_FTP_PORT:-2121}

scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}"
cmake --build "$BUILD_DIR" --target Tolvix

mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
PROGRAM=$DEMO/program
mkdir -p "$PROGRAM" "$DEMO"/{OUT,IN,BACKUP,ftp/SALES,ftp/MENU,ftp/UPDATE}
cp "$BUILD_DIR/update_service/Tolvix" "$PROGRAM/Tolvix"

if [ ! -f "$DEMO/hq-key.pem" ]; then
  openssl genpkey -algorithm ed25519 -out "$DEMO/hq-key.pem"
fi
if [ ! -f "$PROGRAM/hq-public.pem" ]; then
  openssl pkey -in "$DEMO/hq-key.pem" -pubout -out "$PROGRAM/hq-public.pem"
fi
if [ ! -f "$PROGRAM/Tolvix.INI" ]; then
  umask 077
  printf '[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=store\r\nFTPPwd=demo\r\nPassiveMode=Y\r\nBackupDir=%s\r\nMinCheckTime=20\r\nUpdatePublicKey=hq-public.pem\r\n' \
    "$DEMO/BACKUP" > "$PROGRAM/Tolvix.INI"
  umask 022
  printf '%s\r\n%s\r\n' "$(printf '上傳,%s,SALES,' "$DEMO/OUT" | iconv -f UTF-8 -t CP950)" \
    "$(printf '接收,MENU,%s,' "$DEMO/IN" | iconv -f UTF-8 -t CP950)" > "$PROGRAM/FileSetting.csv"
fi

# Head office's side: a menu file and a signed update program that says hello.
echo "A01,牛肉麵,120" > "$DEMO/ftp/MENU/menu.csv"
printf '#!/bin/sh\necho "update program started with: $*" > "%s/update-ran.txt"\n' "$DEMO" > "$DEMO/ftp/UPDATE/UPD_DEMO.exe"
scripts/sign-update.sh "$DEMO/hq-key.pem" "$DEMO/ftp/UPDATE/UPD_DEMO.exe" "$(date +%Y%m%d%H%M%S)"
# A day's sales file waiting to go up.
date '+%Y-%m-%d sales' > "$DEMO/OUT/SALE_$(date +%Y%m%d).txt"

/usr/bin/python3 - "$DEMO/ftp" "$PORT" <<'PY' &
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_user("store", "demo", sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.permit_foreign_addresses = True
FTPServer(("127.0.0.1", int(sys.argv[2])), FTPHandler).serve_forever()
PY
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "tolvix-demo: no display; Tolvix runs without a visible window (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "tolvix-demo: Tolvix runs in $PROGRAM; its log is $PROGRAM/Tolvix.LOG (code page 950)."
cd "$PROGRAM"
TOLVIX_FTP_PORT=$PORT TOLVIX_START_DELAY=${TOLVIX_START_DELAY:-5} ./Tolvix
