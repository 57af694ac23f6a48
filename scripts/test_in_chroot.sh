#!/usr/bin/env bash
# Runs ./test.sh as a new user's machine would: on a minimal Debian 12 made
# with debootstrap (--variant=minbase), from a `git archive` of HEAD, as root,
# with no display and no sound card; /proc, /dev, /dev/pts, /dev/shm, /sys
# and /run mounted as on a booted machine. Needs root and debootstrap.
#
#   scripts/test_in_chroot.sh [TIMES] [FOLDER]
#
# TIMES (1) runs of ./test.sh in a row, each from a new copy of the tree in
# the same chroot (the packages its first run installed stay, as on a
# machine a player set up once); FOLDER (/var/tmp/pelgor-chroot) keeps the
# chroot between calls. Prints each run's time and status; ends with the
# first failure's status.
set -euo pipefail

TIMES=${1:-1}
ROOT=${2:-/var/tmp/pelgor-chroot}
TREE=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "error: run as root" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "error: debootstrap is not installed" >&2; exit 1; }

if [ ! -x "$ROOT/bin/bash" ]; then
    debootstrap --variant=minbase bookworm "$ROOT" http://deb.debian.org/debian
    printf 'deb http://deb.debian.org/debian bookworm main\ndeb http://deb.debian.org/debian bookworm-updates main\ndeb http://deb.debian.org/debian-security bookworm-security main\n' \
        >"$ROOT/etc/apt/sources.list"
fi

mounted=()
mount_in() { # type-or-bind, source, target
    mkdir -p "$ROOT$3"
    if [ "$1" = bind ]; then
        mount --bind "$2" "$ROOT$3"
    else
        mount -t "$1" "$2" "$ROOT$3"
    fi
    mounted=("$ROOT$3" "${mounted[@]}")
}
unmount_all() {
    local m
    for m in "${mounted[@]}"; do
        umount -l "$m" 2>/dev/null || true
    done
}
trap unmount_all EXIT
mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in bind /dev /dev
mount_in devpts devpts /dev/pts
mount_in tmpfs tmpfs /dev/shm
mount_in tmpfs tmpfs /run
# What systemd keeps in /run on a booted machine, which a fresh tmpfs lacks
# until a package's set-up happens to make it: logind's folders (WirePlumber
# watches them and ends without them), the lock and user folders.
mkdir -p "$ROOT"/run/systemd/{seats,sessions,users,machines} "$ROOT/run/user"
mkdir -m 1777 -p "$ROOT/run/lock"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

status=0
for ((run = 1; run <= TIMES; run++)); do
    rm -rf "$ROOT/root/pelgor"
    mkdir -p "$ROOT/root/pelgor"
    git -C "$TREE" archive HEAD | tar -x -C "$ROOT/root/pelgor"
    started=$SECONDS
    set +e
    chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        bash -c 'cd /root/pelgor && ./.ci/run' >"$ROOT/root/run-$run.log" 2>&1
    result=$?
    set -e
    echo "run $run: status $result in $((SECONDS - started)) s (log: $ROOT/root/run-$run.log)"
    [ $result -eq 0 ] || { status=$result; break; }
done
exit $status
