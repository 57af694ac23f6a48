#!/usr/bin/env bash
# The game on a full disk: its application folder on a 1 MiB tmpfs filled up
# to the last block. Quit must show the save error box (the screenshot is kept)
# and leave the old Pelgor.dat as it was, with no copy beside it. Needs root
# (for the mount) and the test packages (Xvfb, xdotool, ImageMagick).
#
#   bench/full_disk.sh [APP_FOLDER] [SHOT.png]     (default: build/app, full-disk.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app=$(realpath "${1:-$root/build/app}")
shot=$(realpath -m "${2:-full-disk.png}")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
source "$root/tests/xdisplay.sh"

work=$(mktemp -d)
XVFB_PID=
GAME_PID=
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    umount "$work/disk" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/disk"
mount -t tmpfs -o size=1m tmpfs "$work/disk"
cp "$app/pelgor" "$work/disk/"
printf '"Brantic Lumo! Score/Config"\r\n"Clockwise",#FALSE#\r\n' >"$work/disk/Pelgor.dat"
before=$(md5sum <"$work/disk/Pelgor.dat")
dd if=/dev/zero of="$work/disk/filler" bs=4k status=none 2>/dev/null || true
echo "free on the disk: $(df --output=avail -B1 "$work/disk" | tail -1) bytes"

start_display
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
(cd "$work" && exec "$work/disk/pelgor" >"$work/game.log" 2>&1) &
GAME_PID=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pelgor with Lumo!$' | sed -n 1p) ||
    fail "no main window"
splash=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | sed -n 1p || true)
[ -z "$splash" ] || xdotool click --window "$splash" 1
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key F9
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pelgor$' | sed -n 1p) ||
    fail "no save error box"
sleep 0.3
import -window root "$shot"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
status=0
wait "$GAME_PID" || status=$?
GAME_PID=
echo "the game ended with status $status after the box (screenshot: $shot)"
[ "$(md5sum <"$work/disk/Pelgor.dat")" = "$before" ] && echo "old Pelgor.dat unchanged" ||
    fail "Pelgor.dat changed"
left=$(ls "$work/disk" | grep -c '^Pelgor\.dat\.' || true)
echo "copies left beside it: $left"
