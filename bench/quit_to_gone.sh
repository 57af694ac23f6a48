#!/usr/bin/env bash
# Quit (F9) to the window gone and to the process gone, in milliseconds, over
# RUNS starts of the game (default 5), each after a short race-free session,
# as bench/quit_probe.cpp measures them: the window's unmapping or
# destruction as the X server reports it, the process's end from /proc.
# Usage: [RUNS=n] bench/quit_to_gone.sh [build/app] [build/bench/quit_probe]
here=$(cd "$(dirname "$0")" && pwd)
probe=${2:-$here/../build/bench/quit_probe}
source "$here/../tests/realwindow/lib.sh" "${1:-$here/../build/app}"

write_data_file "#TRUE#" 1 0 "#FALSE#"
start_display

runs=${RUNS:-5}
for run in $(seq "$runs"); do
    start_game
    skip_splash
    sleep 0.5
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    figures=$("$probe" "$WIN" "$GAME_PID" F9) || fail "run $run: $figures"
    status=0
    wait "$GAME_PID" 2>/dev/null || status=$?
    GAME_PID=
    printf 'run %d: %s (status %d)\n' "$run" "$figures" "$status"
done
