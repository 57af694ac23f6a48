#!/usr/bin/env bash
# The game started where no window can be opened: no display at all, a display
# that cannot be reached, a platform that is not installed. Each ends at once
# with status 1 and one line on standard error that says so and how to start
# the game; never Qt's abort, never a crash.
set -euo pipefail
GAME=${1:?usage: $0 PELGOR_EXECUTABLE}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 "$WORK/runtime"

failures=0
# name | environment (VAR=value ...) | arguments | what the line must name
cases=(
    "nothing||-|Qt's default platform could not reach a display"
    "x11-unreachable|DISPLAY=:93|-|could not reach a display"
    "wayland-unreachable|WAYLAND_DISPLAY=$WORK/runtime/nothing-here|-|\"wayland\" could not reach a display"
    "wayland-forced|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nothing-here|-|\"wayland\" could not reach a display"
    "both-unreachable|WAYLAND_DISPLAY=nothing-here DISPLAY=:93|-|\"wayland;xcb\" could not reach a display"
    "not-installed||-platform nosuch|\"nosuch\" is not installed"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name environment arguments names <<<"$entry"
    [ "$arguments" = - ] && arguments=
    status=0
    # shellcheck disable=SC2086 # the lists split on purpose
    env -i PATH="$PATH" HOME="$WORK" XDG_RUNTIME_DIR="$WORK/runtime" $environment \
        timeout 20 "$GAME" $arguments >"$WORK/out" 2>"$WORK/err" || status=$?
    lines=$(wc -l <"$WORK/err")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || [ -s "$WORK/out" ] ||
        ! grep -q '^pelgor: no window can be opened: ' "$WORK/err" ||
        ! grep -qF "$names" "$WORK/err" || ! grep -q 'DISPLAY or WAYLAND_DISPLAY' "$WORK/err"; then
        echo "FAIL $name: status $status, $lines line(s) on standard error:" >&2
        cat "$WORK/err" "$WORK/out" >&2
        failures=$((failures + 1))
    else
        echo "ok $name: $(cat "$WORK/err")"
    fi
done
exit $((failures > 0))
