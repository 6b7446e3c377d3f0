#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Quick when they are all there already: apt runs only for missing ones.
# libxkbcommon-dev is for Qt's own package files, which look for xkbcommon
# at every configure ("Could NOT find XKB" without it); nothing of ours uses it.
# qt6-qpa-plugins and qt6-wayland draw the screens on a desktop's X or
# Wayland display; xcb's headers (libxcb1-dev) let the programs stack their
# windows on an X display without a window manager. The tests show the
# kitchen's screens on real displays too: an X virtual framebuffer server
# (xvfb), with xwininfo and xprop (x11-utils) to see the windows, xcb to take
# the screen's picture, xdotool to touch the screen and press keys as a
# person does (and to bring a service window forward, as the README does),
# and a Wayland compositor (weston, on its headless back end).
# stress-ng keeps every core busy beside the store's tests, as a kitchen PC
# that also runs the POS back office is. bindfs (a FUSE pass-through) puts a
# folder on a disk the tests can stall, as a network share or a failing disk
# stalls.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland libqt6sql6-sqlite libqt6sql6-psql libpq-dev libxkbcommon-dev
  libcurl4-openssl-dev libssl-dev libcups2-dev libxlsxwriter-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming fonts-liberation2
  postgresql python3-pyftpdlib
  openssl cups
  sqlite3 libsqlite3-dev
  sox alsa-utils
  strace gdb stress-ng bindfs
  xvfb x11-utils libxcb1-dev xdotool weston
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# What apt and dpkg say goes to a log (debconf's notes are theirs, not the
# build's), shown when the install fails.
log=$(mktemp /tmp/install-deps.XXXXXX)
echo "install-deps.sh: installing ${missing[*]} (apt's output: $log)"
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
  echo "install-deps.sh: apt-get failed; the end of its output ($log):" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
