#!/usr/bin/env bash
# The race's touch path on the test compositor's touch screen, natively and
# through Xwayland, beside the pointer's rows (input_path.sh,
# input_path_sway.sh): for each, races whose 101 entries (the anchoring one
# and 100 metres) a finger makes with its touch updates 1 ms apart and in one
# burst; prints how many entries each finish needed. Every entry counted
# means 101.
# Usage: [RUNS=n] bench/touch_path.sh [build/app]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/wayland/touchlib.sh" "${1:-$here/../build/app}"

# Silent start: GO one second after the click.
write_data_file "#TRUE#" 1 0 "#FALSE#"
start_compositor

# One race: a tap on quadrant 0 clicks it, and at GO the finger comes down
# on quadrant 1 (the anchoring entry) and circles; adds the entries the
# finish needed to `counts`. (The compositor is reached from this shell only, not
# from a $(...).)
measured_race() { # microseconds between touch updates
    local sent
    touch_tap 0 $(centre 0)
    wait_caption "Pelgor GO!" 5
    touch_down 0 $(centre 1)
    touch_path 0 "$1" $(entries 2 101)
    sleep 0.3
    sent=101
    while ! goal_up && [ $sent -lt 400 ]; do
        sent=$((sent + 1))
        touch_path 0 0 $(centre $((sent % 4)))
        sleep 0.02
    done
    touch_up 0
    if goal_up; then
        answer_goal
        counts+=("$sent")
    else
        # No finish: not one in four entries counted.
        focus_window "$WIN"
        keys F2
        wait_caption "Pelgor" 5
        counts+=("none-of-$sent")
    fi
}

for PLATFORM in wayland xcb; do
    [ "$PLATFORM" = wayland ] && name=native || name=xwayland
    start_game
    locate_field
    decline_larger_pad
    for mode in "1000:1 ms apart" "0:in one burst"; do
        counts=()
        for ((run = 0; run < ${RUNS:-3}; run++)); do
            measured_race "${mode%%:*}"
        done
        printf '  %-9s %-32s finish after %s entries (101 = every entry counted)\n' \
            "$name" "touch, ${mode#*:}" "${counts[*]}"
    done
    end_process "$GAME_PID" 5 || true
    GAME_PID=
done
