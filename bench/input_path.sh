#!/usr/bin/env bash
# Drives the race's pointer path through the quadrant centres with no delay at
# all between motion events, and prints how many entries the finish needed.
# Every entry counted means 101: one anchoring move after GO and 100 metres.
# DELAY=seconds puts that pause between the motion events (0.001: a 1000 Hz mouse).
# DRAG=1 holds the left button down from GO to the finish.
# Usage: [DELAY=s] [DRAG=1] [RUNS=n] bench/input_path.sh [build/app]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/realwindow/lib.sh" "${1:-$here/../build/app}"

# Silent start: GO one second after the click.
write_data_file "#TRUE#" 1 0 "#FALSE#"

start_display
start_game
skip_splash
locate_field
finished() { [ -n "$(xdotool search --onlyvisible --name '^Goal !$' 2>/dev/null | sed -n 1p)" ]; }

runs=${RUNS:-3}
for run in $(seq "$runs"); do
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 5
    args=()
    for ((i = 1; i <= 101; i++)); do
        args+=(mousemove $(centre $((i % 4))))
        [ "${DELAY:-0}" = 0 ] || args+=(sleep "$DELAY")
    done
    [ -z "${DRAG:-}" ] || xdotool mousedown 1
    start=$(date +%s%N)
    xdotool "${args[@]}"
    elapsed_us=$((($(date +%s%N) - start) / 1000))
    sleep 0.3
    sent=101
    while ! finished && [ $sent -lt 400 ]; do
        sent=$((sent + 1))
        xdotool mousemove $(centre $((sent % 4)))
        sleep 0.02
    done
    [ -z "${DRAG:-}" ] || xdotool mouseup 1
    printf 'run %d: 101 entries sent in %d us (%d events/s); finish after %d entries: %d%% counted\n' \
        "$run" "$elapsed_us" $((101 * 1000000 / (elapsed_us + 1))) "$sent" $((101 * 100 / sent))
    press_in "$(find_window "Goal !")" Return
    press_in "$(find_window "High Score")" Return
    sleep 0.2
done
