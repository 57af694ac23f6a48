#!/usr/bin/env bash
# The pad's pointer path in the real window: every entry counts with a button
# held, at 1000 events per second and with no pause at all; nothing counts and
# nothing starts falsely while a modal window is open; when the window's own X
# connection is cut, Qt's motion counts again; the game takes pointer motion
# from the display Qt was told to use; and on a Wayland session whose compositor
# cannot be reached it falls back to X11 without a word about Wayland.
source "$(dirname "$0")/lib.sh"

start_display

# Starts the game with a silent start (GO one second after the click); any
# arguments go to the program. DISPLAY is left out when the program is told
# its display by -display.
start_silent_game() {
    write_data_file "#TRUE#" 1 0 "#FALSE#"
    start_game "$@"
    skip_splash
    locate_field
}

stop_game() {
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=
}

goal_window() {
    xdotool search --onlyvisible --name '^Goal !$' 2>/dev/null | sed -n 1p || true
}

# Moves through the quadrants after $1, $2 times, with $3 seconds between the
# events (0: no pause), all in one xdotool call.
path() {
    local from=$1 count=$2 pause=$3 args=() i
    for ((i = 1; i <= count; i++)); do
        args+=(mousemove $(centre $(((from + i) % 4))))
        [ "$pause" = 0 ] || args+=(sleep "$pause")
    done
    xdotool "${args[@]}"
}

# Clicks quadrant 0 and waits for GO.
start_race() {
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 5
}

# A race from GO: $1 entries (the anchor and the metres) must not finish it,
# one more must. $2 is the pause between events; $3 a label.
exact_finish() {
    local entries=$1 pause=$2 label=$3
    path 0 "$entries" "$pause"
    sleep 0.5
    [ -z "$(goal_window)" ] || fail "$label: the race finished before the 100th entry"
    path "$entries" 1 "$pause"
    for _ in $(seq 100); do
        [ -n "$(goal_window)" ] && break
        sleep 0.05
    done
    [ -n "$(goal_window)" ] || fail "$label: no result after exactly 101 entries (caption: $(caption))"
}

# Answers the result box and closes the table after it.
answer_result() {
    press_in "$(goal_window)" Return
    press_in "$(find_window "High Score")" Return
    sleep 0.3
}

# Opens the About window through the menu and prints its id.
open_about() {
    press_in "$WIN" alt+g
    sleep 0.3
    xdotool key Right Right
    sleep 0.3
    xdotool key a
    find_window "About Pelgor"
}

# Closes the About window with its Ok button.
close_about() {
    local about=$1 ax ay
    read -r ax ay <<<"$(xdotool getwindowgeometry --shell "$about" | sed -n 's/^[XY]=//p' | tr '\n' ' ')"
    xdotool mousemove $((ax + (1200 + 427) / 15)) $((ay + (2280 + 187) / 15)) click 1
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name '^About Pelgor$' 2>/dev/null | sed -n 1p)" ] && return 0
        sleep 0.05
    done
    fail "Ok did not close the About window"
}

# --- Drags: the left button held from the start line to the goal.
start_silent_game
for pause in 0.001 0; do
    start_race
    xdotool mousedown 1
    exact_finish 100 "$pause" "drag, pause $pause s"
    xdotool mouseup 1
    shot "drag-$pause"
    answer_result
    echo "drag with pause $pause s: finished after exactly 101 entries OK"
done

# --- Modal windows: About over a running race; nothing counts behind it.
start_race
xdotool mousemove $(centre 0)
about=$(open_about)
for pause in 0.001 0; do
    path 0 120 "$pause"
    xdotool mousedown 1
    path 0 120 "$pause"
    xdotool mouseup 1
done
sleep 0.5
shot about-over-race
[ -z "$(goal_window)" ] || fail "the race finished behind the About window"
[ "$(caption)" = "Pelgor GO!" ] || fail "the race changed behind the About window: $(caption)"
close_about "$about"
xdotool mousemove $(centre 0)
sleep 0.2
# Nothing was counted, not even the anchoring move: the move above anchors
# the count, and 100 entries from here finish.
exact_finish 99 0.001 "after About"
answer_result
echo "About over a running race counts nothing OK"
stop_game

# --- Modal windows during READY: with sound on and no READY cue to play, the
# race waits in READY; motion off the start quadrant behind a box is no false
# start, and after the box has gone it is one.
rm "$APP/Pelgor1.wav"
write_data_file "#TRUE#" 1 0 "#TRUE#"
start_game
skip_splash
locate_field
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor READY!" 5
about=$(open_about)
path 0 40 0.001
xdotool mousedown 1
path 0 40 0
xdotool mouseup 1
sleep 0.5
[ "$(caption)" = "Pelgor READY!" ] || fail "motion behind the About window during READY: $(caption)"
close_about "$about"
xdotool mousemove $(centre 0)
sleep 0.3
[ "$(caption)" = "Pelgor READY!" ] || fail "READY ended while the About window closed: $(caption)"
xdotool mousemove $(centre 1)
wait_caption "Pelgor FLYING!" 5
echo "a box open during READY: no false start OK"
stop_game
cp "$APP_SOURCE/Pelgor1.wav" "$APP/"

# --- The window's own X connection cut: Qt's motion counts again.
start_silent_game
tap=$(xdotool search --name '^Pelgor pointer tap$' 2>/dev/null | sed -n 1p || true)
[ -n "$tap" ] || fail "the pointer tap's window is not on the display"
xkill -id "$tap" >/dev/null
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended when its second connection was cut"
start_race
sent=0
while [ -z "$(goal_window)" ] && [ $sent -lt 400 ]; do
    path $((sent % 4)) 4 0.005
    sent=$((sent + 4))
    sleep 0.05
done
[ -n "$(goal_window)" ] || fail "no finish after 400 entries with the tap cut (caption: $(caption))"
answer_result
echo "tap cut: the race finished after $sent entries OK"
stop_game

# --- The display named by -display, with no DISPLAY in the environment: the
# burst is counted exactly, so the tap watches the same display as Qt.
start_silent_game -display "$DISPLAY"
start_race
exact_finish 100 0 "-display, no pause"
answer_result
echo "-display: every entry counted OK"
stop_game

# --- A GNOME Wayland session whose compositor cannot be reached, with X11
# beside it: the game falls back to X11 and says nothing about Wayland or its
# plugin.
XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-pelgor-none \
    start_silent_game
start_race
exact_finish 100 0 "Wayland session"
answer_result
if grep -i wayland "$WORK/game.log"; then
    fail "the game spoke of Wayland on a Wayland session"
fi
echo "Wayland session without its compositor: X11, no warning OK"
stop_game
