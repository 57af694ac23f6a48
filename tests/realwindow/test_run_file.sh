#!/usr/bin/env bash
# `pelgor FILE` in a real window. A run file named on the command line is raced
# as the ghost once the main window shows: a game with no record of its own
# shows two figures on the track in a race. A FILE that cannot be raced (one
# that is missing, a folder, /dev/zero, a FIFO) gives a box, the same box as
# Option > Ghost From File gives for that file where its dialog can name it,
# pixel for pixel; the game goes on, and a race runs to its Goal box.
source "$(dirname "$0")/lib.sh"

# Silent, clockwise, size 1, the first character, an empty table; no record.
write_data_file "#TRUE#" 1 0 "#FALSE#"
rm -f "$APP/Pelgor.runs"
mkdir "$WORK/received"
RUN="$WORK/received/Lumo's best.pelgor-run"
times=$(awk 'BEGIN { for (k = 0; k < 100; k++) printf " %.1f", 0.5 + k * 0.2 }')
printf '%s\n' "Pelgor run 1" "name Lumo" "category 1 clockwise" \
    "run 2026-12-13 14:05:09 20.3$times" >"$RUN"

start_display

# --- A run file: raced as the ghost ---------------------------------------------
start_game "$RUN"
skip_splash
locate_field
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5
run_entries 21 0.06
sleep 0.2
shot raced
[ "$(figures raced)" = 2 ] ||
    fail "with the run file on the command line, $(figures raced) figures on the track, expected 2"
press_in "$WIN" F2
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"
echo "run file raced OK"

# --- Files that cannot be raced -------------------------------------------------
mkdir "$WORK/received/folder.pelgor-run"
mkfifo "$WORK/received/pipe.pelgor-run"
# name | path | whether Ghost From File's dialog can name it (it names neither
# a file that is missing nor a folder, which it opens instead)
hostile=(
    "missing|$WORK/received/gone.pelgor-run|no"
    "folder|$WORK/received/folder.pelgor-run|no"
    "zero device|/dev/zero|yes"
    "fifo|$WORK/received/pipe.pelgor-run|yes"
)
for entry in "${hostile[@]}"; do
    IFS='|' read -r name path menu <<<"$entry"
    rm -f "$APP/Pelgor.runs"
    start_game "$path"
    skip_splash
    box=$(find_window Pelgor)
    import -window "$box" "$WORK/box-commandline.png"
    press_in "$box" Return
    wait_window_closed "$box" "Return did not close the box about the $name file"
    if [ "$menu" = yes ]; then
        press_in "$WIN" alt+o
        sleep 0.3
        xdotool key f
        answer_file_dialog "Ghost From File" "$path"
        box=$(find_window Pelgor)
        import -window "$box" "$WORK/box-menu.png"
        press_in "$box" Return
        wait_window_closed "$box" "Return did not close Ghost From File's box about the $name file"
        differ=$(compare -metric AE "$WORK/box-commandline.png" "$WORK/box-menu.png" null: 2>&1 || true)
        [ "$differ" = 0 ] ||
            fail "the box about the $name file differs from Ghost From File's in $differ pixels"
    fi
    # The game goes on.
    locate_field
    race
    answer_goal "$GOAL"
    press_in "$WIN" F9
    wait_game_ended "the game did not end after Quit"
    grep -q '^finish ' "$APP/Pelgor.runs" || fail "the race after the box about the $name file was not recorded"
    echo "$name file OK"
done
