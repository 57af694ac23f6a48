#!/usr/bin/env bash
# The race's pointer path under a Wayland compositor (headless sway), natively
# and through Xwayland, beside input_path.sh's X11 rows: for each, races whose
# 101 entries (the anchoring one and 100 metres) are sent 1 ms apart and in
# one burst, with and without the left button held; prints how many entries
# each finish needed. Every entry counted means 101.
# Usage: [RUNS=n] bench/input_path_sway.sh [build/app]
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/wayland/swaylib.sh" "${1:-$here/../build/app}"

# Silent start: GO one second after the click.
write_data_file "#TRUE#" 1 0 "#FALSE#"

start_sway
start_input

goal_up() { local id; window_id_into id "Goal !"; }

# One race; prints the entries the finish needed.
measured_race() { # mode (spaced or burst), held (0 or 1)
    local points=() i sent
    for ((i = 1; i <= 101; i++)); do
        points+=($(centre $((i % 4))))
    done
    click $(centre 0)
    wait_caption "Pelgor GO!" 5
    [ "$2" = 0 ] || button_down
    # A burst through the virtual pointer: with a button held, sway's own
    # pointer moves send the program nothing.
    if [ "$1" = spaced ]; then path 1000 "${points[@]}"; else path 0 "${points[@]}"; fi
    sleep 0.3
    sent=101
    while ! goal_up && [ $sent -lt 400 ]; do
        sent=$((sent + 1))
        move $(centre $((sent % 4)))
        sleep 0.02
    done
    [ "$2" = 0 ] || button_up
    press_in "$(find_window "Goal !")" Return
    press_in "$(find_window "High Score" 5)" Return
    sleep 0.2
    press_in "$WIN" F2
    wait_caption "Pelgor" 5
    echo "$sent"
}

for platform in native xwayland; do
    [ "$platform" = native ] && PLATFORM=wayland || PLATFORM=xcb
    start_game
    skip_splash
    settle_window "$WIN"
    locate_field
    for mode in "spaced 0:1 ms apart" "burst 0:in one burst" "spaced 1:1 ms apart, button held" \
        "burst 1:in one burst, button held"; do
        counts=()
        for ((run = 0; run < ${RUNS:-3}; run++)); do
            counts+=("$(measured_race ${mode%%:*})")
        done
        printf '  %-9s %-32s finish after %s entries (101 = every entry counted)\n' \
            "$platform" "${mode#*:}" "${counts[*]}"
    done
    stop_process "$GAME_PID"
    poll_until 5 process_gone "$GAME_PID" || true
    GAME_PID=
done
