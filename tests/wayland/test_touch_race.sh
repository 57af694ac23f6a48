#!/usr/bin/env bash
# The game raced by touch on a compositor with a touch screen, natively
# (PLATFORM=wayland) or through Xwayland (PLATFORM=xcb), where Qt gets X Input
# touch events and the window's own X connection listens for motion too:
#   - the session's first touch offers a larger pad (the x1 pad is small for a
#     finger here) and clicks nothing; the box keeps touches from the race,
#     and a finger on its No button answers it;
#   - a finger's touch on quadrant 0 is the click that starts the race, and
#     every entry of the finger into the next quadrant counts: the race
#     finishes on exactly its 101st entry (the anchoring one and 100 metres),
#     with touch updates 1 ms apart and all at once, the finger held from the
#     click on, and lifted after it and put down again at GO;
#   - a finger moving into another quadrant during READY is a false start;
#   - a second finger on the pad, and a finger beside the pad, count nothing
#     and make no false start, while the first finger races on;
#   - the Goal box, modal over the window, keeps every touch on the pad from
#     the race.
source "$(dirname "$0")/touchlib.sh"

# A finger's touch updates through entries `from` to `to`.
spaced() { touch_path 0 1000 $(entries "$1" "$2"); }
burst() { touch_path 0 0 $(entries "$1" "$2"); }

# The metres the read-out shows, read from the window's accessible text is
# not at hand here: the race is judged by its end instead. Sends entries 1 to
# 100 with `send`; the race must not have finished; then the 101st must.
finish_on_101st() { # how, send
    local how=$1 send=$2
    "$send" 1 100
    sleep 0.5
    ! goal_up || fail "$RUN, $how: the race finished before its 101st entry"
    "$send" 101 101
    poll_until 5 goal_up || fail "$RUN, $how: the 101st entry did not finish the race (caption '$(caption)')"
    echo "$RUN, $how: finished on exactly the 101st entry"
}

# A race with the finger held from the click through GO.
race_held() { # how, send
    touch_down 0 $(centre 0)
    wait_caption "Pelgor GO!" 5
    finish_on_101st "$1, finger held" "$2"
    touch_up 0
    answer_goal
}

# A race with the finger lifted after the click and put down again at GO on
# the next quadrant, which anchors the count as the pointer's first motion.
race_lifted() { # how, send
    touch_tap 0 $(centre 0)
    wait_caption "Pelgor GO!" 5
    touch_down 0 $(centre 1)
    finish_on_101st "$1, finger lifted and put down again" "$2"
    touch_up 0
    answer_goal
}

false_start() {
    touch_down 0 $(centre 0)
    wait_caption "Pelgor READY!" 5
    touch_path 0 1000 $(centre 1)
    wait_caption "Pelgor FLYING!" 5
    touch_up 0
    echo "$RUN: a finger moving into quadrant 1 during READY is a false start"
    focus_window "$WIN"
    keys F2
}

# A second finger on the pad, and a finger beside it, while the first races:
# the first finger's 101 entries finish the race, however much the others
# move over the pad during READY and after GO.
stray_touches() {
    local beside
    beside=$(at 3000 2400) # on the field, right of the pad
    touch_down 0 $(centre 0)
    wait_caption "Pelgor READY!" 5
    touch_down 1 $(centre 2)
    touch_down 2 $beside
    touch_path 1 1000 $(centre 3) $(centre 1)
    touch_path 2 1000 $(centre 1) $(centre 2)
    sleep 0.3
    [ "$(caption)" = "Pelgor READY!" ] || fail "$RUN: a second finger or one beside the pad made a false start: '$(caption)'"
    wait_caption "Pelgor GO!" 5
    touch_path 0 1000 $(entries 1 50)
    shot "touch-race-$RUN"
    # The second finger circles the pad the other way round and the same way,
    # and the one beside it comes onto the pad: none of it counts.
    touch_path 1 1000 $(entries 50 90)
    touch_path 2 1000 $(entries 50 90)
    touch_path 0 1000 $(entries 51 100)
    sleep 0.5
    ! goal_up || fail "$RUN: other fingers counted metres"
    touch_path 0 1000 $(entries 101 101)
    poll_until 5 goal_up || fail "$RUN: the first finger's 101st entry did not finish the race"
    touch_up 1
    touch_up 2
    touch_up 0
    echo "$RUN: a second finger and one beside the pad counted nothing"
    answer_goal
}

# With the Goal box up, touches on the pad reach no race: none starts, and the
# caption stays the finished race's.
box_blocks() {
    touch_down 0 $(centre 0)
    wait_caption "Pelgor GO!" 5
    touch_path 0 1000 $(entries 1 101)
    poll_until 5 goal_up || fail "$RUN: no Goal box"
    touch_up 0
    touch_tap 0 $(centre 0)
    touch_down 0 $(centre 0)
    touch_path 0 1000 $(entries 1 8)
    touch_up 0
    sleep 0.5
    [ "$(caption)" = "Pelgor GO!" ] || fail "$RUN: a touch went past the Goal box to the race: '$(caption)'"
    echo "$RUN: the Goal box kept the touches from the race"
    answer_goal
}

RUN=${PLATFORM:?set PLATFORM to wayland or xcb}
# TOUCH_PARTS names the parts to run (all of them unless set), each on a game
# at the start line.
PARTS=(${TOUCH_PARTS:-held-spaced held-burst lifted-spaced lifted-burst false-start stray box})
start_compositor
write_data_file "#TRUE#" 1 0 "#FALSE#"
start_game
locate_field
decline_larger_pad
echo "$RUN: the first touch offered a larger pad, and a finger on No kept it"
for part in "${PARTS[@]}"; do
    case $part in
    held-spaced) race_held "1 ms apart" spaced ;;
    held-burst) race_held "at once" burst ;;
    lifted-spaced) race_lifted "1 ms apart" spaced ;;
    lifted-burst) race_lifted "at once" burst ;;
    false-start) false_start ;;
    stray) stray_touches ;;
    box) box_blocks ;;
    *) fail "no part $part" ;;
    esac
done
echo "PASS"
