#!/usr/bin/env bash
# Races in the real window with sound on (the silent dummy output): a pointer
# path at the rate of a 1000 Hz mouse, or with no pause at all, must count
# every quadrant entry, a move
# off the start quadrant during READY is a false start, and a run past the time
# limit stops the clock.
source "$(dirname "$0")/lib.sh"

start_display
start_game
skip_splash
locate_field


# One xdotool call moving through the quadrants after $1, $2 times, 1 ms apart.
path() {
    local from=$1 count=$2 args=() i
    for ((i = 1; i <= count; i++)); do
        args+=(mousemove $(centre $(((from + i) % 4))) sleep 0.001)
    done
    xdotool "${args[@]}"
}

goal_window() {
    xdotool search --onlyvisible --name '^Goal !$' 2>/dev/null | sed -n 1p || true
}

# --- A false start: leaving the start quadrant during READY.
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor READY!" 5
xdotool mousemove $(centre 1)
wait_caption "Pelgor FLYING!" 5
echo "false start OK"

# --- A full race: 1 anchoring move and 100 counted entries.
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 15
path 0 100 # the anchor and 99 metres
sleep 0.5
[ -z "$(goal_window)" ] || fail "the race finished before the 100th entry"
path 0 1 # the 100th metre
for _ in $(seq 100); do
    [ -n "$(goal_window)" ] && break
    sleep 0.05
done
[ -n "$(goal_window)" ] || fail "no result after 100 entries at 1000 events per second (caption: $(caption))"
echo "finish OK"
shot finish
press_in "$(goal_window)" Return # Yes: try again, the table follows
press_in "$(find_window "High Score")" Return
sleep 0.3

# --- The same path with no pause at all between the events (about 10 000 a second).
burst() { # from, count
    local from=$1 count=$2 args=() i
    for ((i = 1; i <= count; i++)); do args+=(mousemove $(centre $(((from + i) % 4)))); done
    xdotool "${args[@]}"
}
xdotool mousemove $(centre 0) click 1
wait_caption "Pelgor GO!" 15
burst 0 100
sleep 0.5
[ -z "$(goal_window)" ] || fail "burst: the race finished before the 100th entry"
burst 0 1
for _ in $(seq 100); do
    [ -n "$(goal_window)" ] && break
    sleep 0.05
done
[ -n "$(goal_window)" ] || fail "burst: no result after 100 entries (caption: $(caption))"
press_in "$(goal_window)" Return
press_in "$(find_window "High Score")" Return
sleep 0.3
echo "burst finish OK"

# --- Too late: the clock stops at the time limit while the race runs on.
xdotool mousemove $(centre 2) click 1
wait_caption "Pelgor GO!" 15
wait_caption "Pelgor Too Late! (Hit F2)" 70
shot toolate
xdotool mousemove $(centre 2) click 1 # still running: a click does nothing
sleep 0.3
[ "$(caption)" = "Pelgor Too Late! (Hit F2)" ] || fail "a click after the time limit changed the race"
# The music may have ended meanwhile; its report box comes first.
box=$(xdotool search --onlyvisible --name '^PELGOR$' 2>/dev/null | sed -n 1p || true)
[ -z "$box" ] || press_in "$box" Return
press_in "$WIN" F2
wait_caption "Pelgor" 5
echo "too late OK"
