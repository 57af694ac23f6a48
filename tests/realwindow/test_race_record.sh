#!/usr/bin/env bash
# The race's own record in a real window: with Ghost checked, a slow race after
# a fast one shows two figures on the track, and with it unchecked only one; the
# Last Race window opens after a race and copies its ten splits; quitting and
# starting again keeps the best run and the ghost switch. Each category races
# its own ghost: none on the x2 pad after an x1 race, the x1 one again on x1.
# The x1 best run exported (under a name that looks like markup, longer than
# the name field takes) is raced as the ghost by a fresh copy of the game,
# whose Last Race window keeps within the screen (the same run on a pad the
# game does not have is refused); a record of the first version still shows
# its runs.
source "$(dirname "$0")/lib.sh"

# Silent, clockwise, size 1, the first character, an empty table; no record.
write_data_file "#TRUE#" 1 0 "#FALSE#"
rm -f "$APP/Pelgor.runs"

path() { # from, count, pause between entries
    local from=$1 count=$2 pause=$3 args=() i
    for ((i = 1; i <= count; i++)); do
        args+=(mousemove $(centre $(((from + i) % 4))) sleep "$pause")
    done
    xdotool "${args[@]}"
}

# Game > Last Race...; leaves the window's id in $LAST.
open_last_race() {
    press_in "$WIN" alt+g
    sleep 0.3
    xdotool key l
    LAST=$(find_window "Last Race")
    sleep 0.5
}

switch_ghost() {
    press_in "$WIN" alt+o
    sleep 0.3
    xdotool key g
    sleep 0.3
}

start_display
start_game
skip_splash
locate_field
grep -q . "$APP/Pelgor.runs" 2>/dev/null && fail "a record exists before any race"

# A fast race, answered Yes, then the table box closed.
switch_ghost
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5
path 0 101 0.002
press_in "$(find_window "Goal !")" alt+y
press_in "$(find_window "High Score")" Return
sleep 0.3

# The Last Race window: Copy puts the header and the ten splits on the clipboard.
open_last_race
last=$LAST
shot lastrace
press_in "$last" alt+c
sleep 0.3
copied=$(xclip -o -selection clipboard)
[ "$(printf '%s\n' "$copied" | head -1)" = "$(printf 'Metres\tSplit\tTotal\tTo best')" ] ||
    fail "the copied splits begin with '$(printf '%s\n' "$copied" | head -1)'"
[ "$(printf '%s\n' "$copied" | grep -c $'^[0-9]*-[0-9]*\t[0-9]*\.[0-9]\{3\}\t')" = 10 ] ||
    fail "not ten split lines on the clipboard: $copied"
press_in "$last" Escape
for _ in $(seq 40); do
    xdotool search --onlyvisible --name '^Last Race$' >/dev/null 2>&1 || break
    sleep 0.05
done
xdotool search --onlyvisible --name '^Last Race$' >/dev/null 2>&1 && fail "the Last Race window did not close"
echo "last race OK"

# A slow race: a third of the way on, the ghost of the fast run is at the goal.
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5
path 0 31 0.06
sleep 0.2
shot ghost
[ "$(figures ghost)" = 2 ] || fail "with Ghost checked, $(figures ghost) figures on the track, expected 2"

switch_ghost
sleep 0.2
shot noghost
[ "$(figures noghost)" = 1 ] || fail "with Ghost unchecked, $(figures noghost) figures on the track, expected 1"
echo "ghost OK"

# Retry takes the ghost off; checked again, it comes back only at the next GO.
switch_ghost
press_in "$WIN" F2
sleep 0.3
shot retried
[ "$(figures retried)" = 1 ] || fail "after Retry, $(figures retried) figures on the track, expected 1"

# Quit and start again: the best run and the switch are kept.
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"
head -2 "$APP/Pelgor.runs" | tr '\n' '|' | grep -qx 'Pelgor runs 2|ghost on|' ||
    fail "the record does not begin as expected: $(head -c 300 "$APP/Pelgor.runs")"
[ "$(grep -c '^finish ' "$APP/Pelgor.runs")" = 1 ] || fail "not one finish in the record"

start_game
skip_splash
locate_field
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5
path 0 21 0.06
sleep 0.2
shot restarted
[ "$(figures restarted)" = 2 ] ||
    fail "after a restart, $(figures restarted) figures on the track, expected the runner and the ghost"
echo "record kept OK"

# --- Categories: each pad size and direction races its own best run's ghost.
# Option > Rotate Size > x<n>.
choose_size() {
    press_in "$WIN" F2
    press_in "$WIN" alt+o
    sleep 0.3
    xdotool key s
    sleep 0.3
    xdotool key "$1"
    sleep 0.5
}
slow_race_shot() { # name
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 5
    path 0 21 0.06
    sleep 0.2
    shot "$1"
}
choose_size 2
PAD_SIZE=2
slow_race_shot x2
[ "$(figures x2)" = 1 ] || fail "on the x2 pad, $(figures x2) figures on the track: the x1 run raced as its ghost"
choose_size 1
PAD_SIZE=1
slow_race_shot x1again
[ "$(figures x1again)" = 2 ] || fail "back on the x1 pad, $(figures x1again) figures on the track, expected 2"
echo "categories OK"

# --- Sharing: the x1 best run exported, then raced as the ghost by a fresh copy.
# Its name looks like markup and is longer than the name field takes: the
# field keeps its first 40 characters, and the windows show them as typed.
NAME='<img src=x width=3000 height=900>Lumo012'
press_in "$WIN" F2
press_in "$WIN" alt+g
sleep 0.3
xdotool key e
press_in "$(find_window "Export Best Run")" ctrl+a
xdotool type --delay 20 "${NAME}3456789"
shot exportname
xdotool key Return
sleep 0.5
answer_file_dialog "Export Best Run" "$WORK/shared"
for _ in $(seq 40); do
    [ -s "$WORK/shared.pelgor-run" ] && break
    sleep 0.1
done
head -2 "$WORK/shared.pelgor-run" | tr '\n' '|' | grep -qxF "Pelgor run 1|name $NAME|" ||
    fail "the exported run file begins: $(head -c 200 "$WORK/shared.pelgor-run" 2>/dev/null)"
# A box says where the file went.
saved=$(find_window "Export Best Run")
shot exported
press_in "$saved" Return
wait_window_closed "$saved" "the box that says where the run went did not close"
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"

# A fresh copy of the game, with no record of its own.
rm -f "$APP/Pelgor.runs"
write_data_file "#TRUE#" 1 0 "#FALSE#"
start_game
skip_splash
locate_field
# The same run on a pad the game does not have is no race of the game's: a box
# says so, and nothing asks whether to race it.
sed 's/^category 1 clockwise$/category 99 clockwise/' "$WORK/shared.pelgor-run" >"$WORK/x99.pelgor-run"
press_in "$WIN" alt+o
sleep 0.3
xdotool key f
sleep 0.5
answer_file_dialog "Ghost From File" "$WORK/x99.pelgor-run"
BOX=$(find_window "Pelgor")
shot refused
press_in "$BOX" Return
wait_window_closed "$BOX" "the box about the run on the x99 pad did not close"
xdotool search --onlyvisible --name '^Ghost From File$' >/dev/null 2>&1 &&
    fail "a run on the x99 pad was offered to race"
echo "run no race could give refused OK"
press_in "$WIN" alt+o
sleep 0.3
xdotool key f
sleep 0.5
answer_file_dialog "Ghost From File" "$WORK/shared.pelgor-run"
sleep 0.5
slow_race_shot fromfile
[ "$(figures fromfile)" = 2 ] || fail "with the run from the file, $(figures fromfile) figures on the track, expected 2"
# The race finished; the Last Race window names the run it is set against.
path 21 80 0.002
press_in "$(find_window "Goal !")" alt+y
press_in "$(find_window "High Score")" Return
sleep 0.3
open_last_race
shot lastrace-fromfile
# The name drawn as text leaves the window its size, within the screen.
read -r _ _ width height <<<"$(window_geometry "$LAST")"
[ "$width" -le 1024 ] && [ "$height" -le 768 ] ||
    fail "the Last Race window with the name from the file is ${width}x$height"
press_in "$LAST" Escape
echo "shared run OK"

# --- A record of the first version still shows its runs.
press_in "$WIN" F9
wait_game_ended "the game did not end after Quit"
times=$(awk 'BEGIN { for (k = 0; k < 100; k++) printf " %.3f", 0.5 + k * 0.1 }')
printf '%s\n' "Pelgor runs 1" "ghost on" "best 2026-12-13 14:05:09 10.4$times" \
    "last 2026-12-13 14:05:09 10.4$times" "finish 2026-12-13 14:05:09 10.4 1 clockwise" \
    >"$APP/Pelgor.runs"
start_game
skip_splash
locate_field
slow_race_shot oldrecord
[ "$(figures oldrecord)" = 2 ] || fail "with a first-version record, $(figures oldrecord) figures on the track, expected 2"
press_in "$WIN" F2
open_last_race
press_in "$LAST" Escape
echo "first-version record OK"
