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
printf '%s\r\n' '"Brantic Lumo! Score/Config"' '"Clockwise",#TRUE#' '"MSSize",1' \
    '"HighScore(1):",9999' '"Date","01-02-2026"' '"Time","03:04:05"' \
    '"HighScore(2):",9999' '"Date","01-02-2026"' '"Time","03:04:05"' \
    '"HighScore(3):",9999' '"Date","01-02-2026"' '"Time","03:04:05"' \
    '"Character Number",0' '"Audio Switch",#FALSE#' >"$APP/Pelgor.dat"

start_sway
start_input

# A quadrant's centre on the pad at size 1, clockwise, from the main window's
# client area (the field 8 pixels below the menu bar, found on a screenshot).
locate_pad() {
    local x y row
    move 0 0
    read -r x y _ _ <<<"$(window_geometry "$WIN")"
    shot locate
    row=$(convert "$WORK/locate.png" -crop "1x$((120 * SWAY_SCALE))+$(((x + 100) * SWAY_SCALE))+$((y * SWAY_SCALE))" +repage txt:- |
        awk -F'[,:]' '/#000000/ { black = $2 } /#00FF00/ && black == $2 - 1 && !found { print black; found = 1 }')
    CLIENT_X=$x
    CLIENT_Y=$((y + row / SWAY_SCALE - 8))
}
centre() {
    local twips=("495 1455" "1245 1455" "1245 2205" "495 2205") tx ty
    read -r tx ty <<<"${twips[$1]}"
    echo "$((CLIENT_X + tx / 15)) $((CLIENT_Y + ty / 15))"
}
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
    locate_pad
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
