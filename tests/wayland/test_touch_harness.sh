#!/usr/bin/env bash
# The touch compositor itself, against the touch probe natively and through
# Xwayland: a window is placed with its content at 40,40 and listed with its
# title; a finger's down, updates and lift reach the window as touch events at
# the window's own coordinates, each update 1 ms apart as an event of its own,
# and natively each of a burst too (through Xwayland Qt's X11 layer merges a
# burst, which the game's touch tap makes up for); a second finger comes as a second point of
# the same touch; a touch on no window reaches none; a pointer click reaches
# the window too.
source "$(dirname "$0")/touchlib.sh"
PROBE=${PELGOR_TOUCH_PROBE:-$BUILD_DIR/tests/wayland/test_touch_probe}
[ -x "$PROBE" ] || fail "no probe at $PROBE (set PELGOR_TOUCH_PROBE)"

start_compositor

# The probe's lines of a kind, counted.
count() { grep -c "$1" "$WORK/probe.log" || true; }

for PLATFORM in wayland xcb; do
    : >"$WORK/probe.log"
    (cd "$WORK" && exec env QT_QPA_PLATFORM=$PLATFORM "$PROBE" >"$WORK/probe.log" 2>"$WORK/probe.err") &
    probe=$!
    poll_until 10 window_id_into W "Touch probe" || fail "$PLATFORM: no probe window: $(windows)"
    read -r _ shell x y w h <<<"$(window_info "$W")"
    [ "$x $y $w $h" = "40 40 320 240" ] || fail "$PLATFORM: the probe is at $x $y $w $h, not 40 40 320 240"
    poll_until 5 grep -q "^shown $PLATFORM" "$WORK/probe.log" || fail "$PLATFORM: the probe did not show"
    echo "$PLATFORM: the probe is a $shell window at 40,40, 320x240"

    # One finger: down at the probe's 20,30, 100 updates to 220,30, up.
    points=()
    for i in $(seq 1 100); do points+=($((60 + 2 * i)) 70); done
    for pause in 0 1000; do
        before=$(count ' update ')
        touch_down 0 60 70
        touch_path 0 "$pause" "${points[@]}"
        touch_up 0
        poll_until 5 grep -q "touch [0-9]* end screen .*:220,30:released" "$WORK/probe.log" ||
            fail "$PLATFORM: no end of the touch at 220,30: $(tail -3 "$WORK/probe.log")"
        grep -q "touch [0-9]* begin screen [0-9]*:20,30:pressed" "$WORK/probe.log" ||
            fail "$PLATFORM: no begin at 20,30: $(head -3 "$WORK/probe.log")"
        updates=$(($(count ' update ') - before))
        # Through Xwayland Qt's own X11 layer merges a burst's updates: the
        # compositor's part is shown natively and by the 1 ms apart ones.
        if [ "$PLATFORM" = wayland ] || [ "$pause" != 0 ]; then
            [ "$updates" -eq 100 ] || fail "$PLATFORM: $updates of 100 updates $pause us apart reached the probe"
        fi
        echo "$PLATFORM: $updates of 100 touch updates $pause us apart reached the probe"
    done

    # A second finger is a second point of the same touch.
    touch_down 0 100 100
    touch_down 1 200 150
    touch_path 1 0 210 150
    touch_up 1
    touch_up 0
    # Qt lists an event's points in no set order.
    poll_until 5 grep -Eq "update screen ([0-9]+:60,60:(stationary|moved) [0-9]+:170,110:moved|[0-9]+:170,110:moved [0-9]+:60,60:(stationary|moved))" "$WORK/probe.log" ||
        fail "$PLATFORM: the second finger did not come as a second point: $(tail -5 "$WORK/probe.log")"
    echo "$PLATFORM: a second finger is a second point of the touch"

    # A touch on no window reaches none.
    before=$(count '^touch ')
    touch_tap 0 900 900
    sleep 0.3
    [ "$(count '^touch ')" -eq "$before" ] || fail "$PLATFORM: a touch on no window reached the probe"

    # The pointer and the keyboard.
    click 140 140
    poll_until 5 grep -q "^mouse [0-9]* press 100 100 real" "$WORK/probe.log" ||
        fail "$PLATFORM: no click at 100,100: $(tail -3 "$WORK/probe.log")"
    echo "$PLATFORM: a touch on no window reached none; the pointer's click came at 100,100"
    end_process "$probe" 5 || true
    poll_until 5 window_gone "$W" || fail "$PLATFORM: the probe's window stayed after it ended"
done
echo "PASS"
