#!/usr/bin/env bash
# The table and the options survive the game: finish a race, answer No, find the
# time in Pelgor.dat, start again with the options restored, copy the table.
# The race's record, with a byte-order mark in front and CR LF line ends (as
# some editors write it), survives the session too.
source "$(dirname "$0")/lib.sh"

# Silent, anticlockwise, size 2, the third character, an empty table.
write_data_file "#FALSE#" 2 8 "#FALSE#"
earlier_finish="finish 2026-12-13 14:05:09 12.5 1 clockwise"
printf '\xef\xbb\xbfPelgor runs 2\r\nghost off\r\n%s\r\n' "$earlier_finish" >"$APP/Pelgor.runs"

start_display
start_game
skip_splash
locate_field

# Size 2, anticlockwise: quadrants of 1500 twips, index order runs down first.
centre() {
    case $1 in
    0) at 870 1830 ;;
    1) at 870 3330 ;;
    2) at 2370 3330 ;;
    3) at 2370 1830 ;;
    esac
}
path() {
    local from=$1 count=$2 args=() i
    for ((i = 1; i <= count; i++)); do
        args+=(mousemove $(centre $(((from + i) % 4))) sleep 0.002)
    done
    xdotool "${args[@]}"
}

xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 5 # without sound GO follows after a second
path 0 101
goal=$(find_window "Goal !")
press_in "$goal" alt+n
wait_game_ended "the game did not end after the answer No"

data=$(tr -d '\r' <"$APP/Pelgor.dat")
# Every line after the header is a label and one value: a decimal comma would
# split a number into two fields.
echo "$data" | sed -n '2,14p' | awk -F, 'NF != 2 { exit 1 }' || fail "a line holds more than two fields: $data"
echo "$data" | sed -n 2p | grep -qx '"Clockwise",#FALSE#' || fail "direction not kept: $data"
echo "$data" | sed -n 3p | grep -qx '"MSSize",2' || fail "size not kept: $data"
time=$(echo "$data" | sed -n 4p | sed 's/^"HighScore(1):",//')
echo "$time" | grep -Eqx '[0-9]*\.?[0-9]+' || fail "entry 1's time is not a number: $data"
awk -v t="$time" 'BEGIN { exit !(t > 0 && t < 60) }' || fail "no race time in entry 1: $data"
echo "$data" | sed -n 13p | grep -qx '"Character Number",8' || fail "character not kept: $data"
echo "$data" | sed -n 14p | grep -qx '"Audio Switch",#FALSE#' || fail "sound switch not kept: $data"
[ "$(tail -c 2 "$APP/Pelgor.dat" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "lines do not end in CR LF"
echo "saved OK: $time"

# The record was read whole: its finish is kept beside the new one, and no copy
# of it was needed (nor a box, which would have stopped the race).
grep -qx "$earlier_finish" "$APP/Pelgor.runs" || fail "the earlier finish is gone: $(cat "$APP/Pelgor.runs")"
[ "$(grep -c '^finish ' "$APP/Pelgor.runs")" = 2 ] || fail "not two finishes: $(cat "$APP/Pelgor.runs")"
[ -z "$(ls -A "$APP" | grep '^Pelgor\.runs\.')" ] || fail "a copy was kept: $(ls -A "$APP")"
echo "record with a byte-order mark OK"

# Start again: the options come back and the table's items are shown.
start_game
skip_splash
locate_field
shot restored
got=$(pixel restored $(at 2370 3330))
[ "$got" != "FFFFFF" ] || [ "$(pixel restored $(at 120 3000))" != "FFFFFF" ] ||
    fail "the pad is not at size 2 after the restart"

press_in "$WIN" alt+g
sleep 0.3
xdotool key c
box=$(find_window "Pelgor")
copied=$(xclip -o -selection clipboard)
expected="(1): $(awk -v t="$time" 'BEGIN { printf "%.3f", t }' | sed 's/0*$//; s/\.$//; s/^0\././')"
[ "$copied" = "$expected" ] || fail "clipboard holds '$copied', expected '$expected'"
press_in "$box" Return
echo "clipboard OK: $copied"
