#!/usr/bin/env bash
# A race belongs to the pad it was begun on, in a real window. A race begun on
# the x1 pad whose pad is made x5 from Option > Rotate Size at 99 m finishes
# and enters the table, but the record on leaving holds no best run and no
# last run: only its finish, on the x1 pad. A race then run on the x5 pad from
# its click to its finish is that pad's best and the last run.
source "$(dirname "$0")/lib.sh"

# Silent, clockwise, size 1, the first character, an empty table; no record.
write_data_file "#TRUE#" 1 0 "#FALSE#"
rm -f "$APP/Pelgor.runs"


# The saved record's best and last lines, each as its kind and category
# ("best 5 clockwise"), and its finishes' categories ("5 clockwise").
record_lines() { # best | last
    awk -v kind="$1" '$1 == kind { print $1, $2, $3 }' "$APP/Pelgor.runs"
}
finishes() {
    awk '$1 == "finish" { print $5, $6 }' "$APP/Pelgor.runs" | tr '\n' '|'
}

start_display
start_game
skip_splash
locate_field

# 99 m on the x1 pad (the first entry after GO only anchors the count), then
# Option > Rotate Size > x5, then the 100th metre on the x5 pad.
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5
run_entries 100
press_in "$WIN" alt+o
sleep 0.3
xdotool key s
sleep 0.3
xdotool key 5
sleep 0.5
PAD_SIZE=5
xdotool mousemove $(centre 1)
answer_goal "$(find_window "Goal !")"
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"
[ -z "$(record_lines best)" ] || fail "the race whose pad was changed is a best run: $(record_lines best)"
[ -z "$(record_lines last)" ] || fail "the race whose pad was changed is the last run: $(record_lines last)"
[ "$(finishes)" = "1 clockwise|" ] ||
    fail "the race is not a finish of the x1 pad it was begun on: $(grep '^finish' "$APP/Pelgor.runs")"
echo "a race whose pad was changed OK"

# The game starts again on the x5 pad, which the data file kept: a race on it
# from the click to the finish is its best and the last run.
start_game
skip_splash
locate_field
race
answer_goal "$GOAL"
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"
[ "$(record_lines best)" = "best 5 clockwise" ] ||
    fail "the race on the x5 pad is not its best run: $(record_lines best)"
[ "$(record_lines last)" = "last 5 clockwise" ] || fail "the race on the x5 pad is not the last run: $(record_lines last)"
[ "$(finishes)" = "1 clockwise|5 clockwise|" ] ||
    fail "the finishes are not one of each pad: $(grep '^finish' "$APP/Pelgor.runs")"
echo "a race on the pad it was begun on OK"
