#!/usr/bin/env bash
# Starts Xwayland for sway, which names this script in WLR_XWAYLAND, with a
# cookie file: an X server started as another user than its clients' turns
# them away without one. Writes a fresh cookie for the display sway gave it to
# xauthority beside this script, then "NUMBER PID" (the display's number, the
# server's process) to xwayland.display there, for the harness to find. sway
# reads the same cookie file for its own connection (XAUTHORITY).
set -euo pipefail

here=$(dirname "$0")
display=
for arg in "$@"; do
    if [[ $arg =~ ^:[0-9]+$ ]]; then
        display=$arg
    fi
done
[ -n "$display" ] || {
    echo "xwayland_auth: no display number among the arguments: $*" >&2
    exit 1
}
umask 077
touch "$here/xauthority"
xauth -q -f "$here/xauthority" add "$display" . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
echo "${display#:} $$" >"$here/xwayland.display.new"
mv "$here/xwayland.display.new" "$here/xwayland.display"
exec Xwayland "$@" -auth "$here/xauthority"
