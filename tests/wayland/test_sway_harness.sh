#!/usr/bin/env bash
# The Wayland harness itself, at SWAY_SCALE: a probe window (probe.cpp) run
# natively and through Xwayland shows in sway's tree with its shell, at the
# place the tree gives, in its colour on a screenshot of the output's full
# size; it gets the pointer's motions (one at a time, in a burst, and 1 ms
# apart) at the positions sent, clicks of each button, keys with and without
# modifiers, and its copied text reaches the clipboard, as does wl-copy's.
source "$(dirname "$0")/swaylib.sh"

PROBE=${PELGOR_WAYLAND_PROBE:-$BUILD_DIR/tests/wayland/test_wayland_probe}
PROBE_COLOUR=C8326E
[ -x "$PROBE" ] || fail "no probe at $PROBE (set PELGOR_WAYLAND_PROBE)"

start_sway
start_input

# --- The output: 1280x1024 layout pixels, the scale times that in device pixels.
read -r layout_w layout_h <<<"$(layout_size)"
[ "$layout_w $layout_h" = "1280 1024" ] || fail "the layout is ${layout_w}x$layout_h at scale $SWAY_SCALE"
shot output
want_size=$((1280 * SWAY_SCALE))x$((1024 * SWAY_SCALE))
[ "$(shot_size output)" = "$want_size" ] || fail "the screenshot is $(shot_size output), expected $want_size"
echo "output OK: ${layout_w}x$layout_h layout pixels, ${want_size} device pixels"

# The probe's last report line of a kind (move, press, key, shown; a pattern
# such as "\(enter\|move\)"), without the kind.
last_report() { # kind
    sed -n "s/^$1 //p" "$PROBE_LOG" | tail -n 1
}

# How many reports of a kind the probe has printed.
reports() { # kind
    grep -c "^$1 " "$PROBE_LOG" || true
}

# Waits until the probe's last report of a kind reads `want`.
wait_report() { # kind, want
    poll_until 10 report_is "$1" "$2" ||
        fail "$PLATFORM: the probe's last $1 is '$(last_report "$1")', expected '$2'"
}

report_is() { # kind, want
    [ "$(last_report "$1")" = "$2" ]
}

# The probe's colour fills its client area exactly: each corner is inside,
# the pixel past each edge is not. The pointer, which screenshots show, waits
# in the layout's corner, away from the probe.
check_place() {
    move 0 0
    shot "probe-$PLATFORM"
    local x1=$((px + pw - 1)) y1=$((py + ph - 1)) mx=$((px + pw / 2)) my=$((py + ph / 2))
    local inside=("$px $py" "$x1 $py" "$px $y1" "$x1 $y1" "$mx $my")
    local outside=("$((px - 1)) $my" "$((x1 + 1)) $my" "$mx $((py - 1))" "$mx $((y1 + 1))")
    local colours colour i
    # shellcheck disable=SC2046 # the points, as x y pairs
    mapfile -t colours < <(pixels "probe-$PLATFORM" $(printf '%s ' "${inside[@]}" "${outside[@]}"))
    [ ${#colours[@]} -eq 9 ] || fail "$PLATFORM: read ${#colours[@]} colours of 9"
    for i in "${!inside[@]}"; do
        colour=${colours[i]}
        [ "$colour" = "$PROBE_COLOUR" ] ||
            fail "$PLATFORM: (${inside[i]}) inside the probe is $colour, expected $PROBE_COLOUR"
    done
    for i in "${!outside[@]}"; do
        colour=${colours[${#inside[@]} + i]}
        [ "$colour" != "$PROBE_COLOUR" ] ||
            fail "$PLATFORM: (${outside[i]}) outside the probe has its colour: it is not where the tree says"
    done
}

# A move from outside comes in at its place (Wayland tells the window with an
# enter event alone, X11 with a motion); moves inside report the position
# relative to the window; a burst ends at its last point; a path 1 ms apart
# takes its time and arrives whole, or nearly so through Xwayland.
check_pointer() {
    local before n points=() i start elapsed first last target x y
    local pointer='\(enter\|move\)'
    move 5 5
    before=$(reports "$pointer")
    move $((px + 10)) $((py + 20))
    poll_until 10 report_is_at "$pointer" "10 20" ||
        fail "$PLATFORM: the pointer came in at '$(last_report "$pointer")', expected 10 20"
    [ "$(reports "$pointer")" -gt "$before" ] || fail "$PLATFORM: the pointer's coming in was not counted"
    for target in "$((pw - 5)) $((ph - 7))" "0 0" "$((pw - 1)) $((ph - 1))"; do
        before=$(reports move)
        read -r x y <<<"$target"
        move $((px + x)) $((py + y))
        poll_until 10 report_is_at move "$target" ||
            fail "$PLATFORM: a move to $target in the probe reported '$(last_report move)'"
        [ "$(reports move)" -gt "$before" ] || fail "$PLATFORM: a move to $target was not counted"
    done

    before=$(reports move)
    for ((i = 0; i < 50; i++)); do points+=($((px + 20 + i)) $((py + 30 + i))); done
    burst "${points[@]}"
    poll_until 10 report_is_at move "69 79" ||
        fail "$PLATFORM: the burst ended at '$(last_report move)', expected 69 79"
    n=$(($(reports move) - before))
    if [ "$n" -lt "$burst_least" ] || [ "$n" -gt 50 ]; then
        fail "$PLATFORM: a burst of 50 motions arrived as $n, expected $burst_least to 50"
    fi

    before=$(reports move)
    points=()
    for ((i = 0; i < 100; i++)); do points+=($((px + 10 + 2 * i)) $((py + 100 + i % 2))); done
    start=$(date +%s%N)
    path 1000 "${points[@]}"
    elapsed=$((($(date +%s%N) - start) / 1000000))
    poll_until 10 report_is_at move "208 101" ||
        fail "$PLATFORM: the path ended at '$(last_report move)', expected 208 101"
    n=$(($(reports move) - before))
    if [ "$n" -lt "$path_least" ] || [ "$n" -gt 100 ]; then
        fail "$PLATFORM: 100 motions 1 ms apart arrived as $n, expected $path_least to 100"
    fi
    first=$(grep '^move ' "$PROBE_LOG" | tail -n "$n" | sed -n '1s/^move [0-9]* [0-9]* [0-9]* //p')
    last=$(last_report move | cut -d' ' -f4)
    # The motions that arrived span at least one millisecond for each but one
    # (less one for rounding); the sending took 99 ms at least, and not ten
    # times that.
    if [ $((last - first)) -lt $((n - 2)) ] || [ "$elapsed" -lt 99 ] || [ "$elapsed" -ge 1000 ]; then
        fail "$PLATFORM: 100 motions 1 ms apart took $elapsed ms to send, $((last - first)) ms by the time stamps of the $n that arrived"
    fi
    echo "$PLATFORM: pointer OK (100 motions 1 ms apart in $elapsed ms arrived as $n)"
}

# Whether the last report of a kind is at x y, whatever its count and time.
report_is_at() { # kind, "x y"
    [ "$(last_report "$1" | cut -d' ' -f2,3)" = "$2" ]
}

# Each button's click counts once, at its place, as Qt's button number.
check_clicks() {
    local case sway_button qt_button count x y
    local cases=("button1 1" "button3 2" "button2 4")
    for case in "${cases[@]}"; do
        read -r sway_button qt_button <<<"$case"
        count=$(($(reports press) + 1))
        x=$((30 + count)) y=$((40 + count))
        click $((px + x)) $((py + y)) "$sway_button"
        wait_report press "$count $qt_button $x $y"
    done
    echo "$PLATFORM: clicks OK"
}

# Keys as the input client sends them, one line of its commands each, and the
# key press Qt makes of them: the title shows it, the report names it.
check_keys() {
    local case commands want command
    local cases=("key a|A" "key A|Shift+A" "down Alt_L;key g;up Alt_L|Alt+G"
        "key Return|Return" "down Control_L;key F2;up Control_L|Ctrl+F2" "key F2|F2")
    for case in "${cases[@]}"; do
        commands=${case%|*} want=${case#*|}
        IFS=';' read -ra commands <<<"$commands"
        for command in "${commands[@]}"; do input_command "$command"; done
        wait_caption "Probe: $want"
        [ "$(last_report key | cut -d' ' -f2-)" = "$want" ] ||
            fail "$PLATFORM: the last key reported is '$(last_report key)', expected '$want'"
    done
    echo "$PLATFORM: keys OK"
}

# The probe's Ctrl+C puts its text on the clipboard, which wl-paste reads;
# text that wl-copy holds then replaces it.
check_clipboard() {
    with_modifier Control_L c
    wait_caption "Probe: Ctrl+C"
    poll_until 10 clipboard_is "probe clipboard $PLATFORM" ||
        fail "$PLATFORM: the clipboard holds '$(clipboard || true)' after the probe's copy"
    set_clipboard "harness text for $PLATFORM"
    echo "$PLATFORM: clipboard OK"
}

# Each platform with the shell its window must have in sway, the device
# pixels a logical one is painted in (sway 1.7 draws an X window at scale 1 and
# scales it up), and how many motions at least must arrive of a burst of 50
# and of a path of 100 1 ms apart: Xwayland merges the motions that queue up
# in it into their last, all of a burst, and on a busy machine a third of a
# path (a burst would leave one of those too).
platforms=("wayland xdg_shell $SWAY_SCALE 50 100" "xcb xwayland 1 1 20")
for case in "${platforms[@]}"; do
    read -r PLATFORM want_shell want_ratio burst_least path_least <<<"$case"
    PROBE_LOG="$WORK/probe-$PLATFORM.log"
    launch "$PROBE_LOG" "$PROBE"
    probe_pid=$LAUNCHED_PID
    read -r WIN shell px py pw ph <<<"$(wait_window Probe)"
    [ -n "$WIN" ] || fail "$PLATFORM: no probe window"
    [ "$shell" = "$want_shell" ] || fail "$PLATFORM: the probe's shell is $shell, expected $want_shell"
    [ "$pw $ph" = "320 240" ] || fail "$PLATFORM: the probe is ${pw}x$ph, expected 320x240"
    wait_report shown "$PLATFORM $want_ratio"
    echo "$PLATFORM: the probe is a $shell window at $px,$py"

    check_place
    check_pointer
    check_clicks
    check_keys
    check_clipboard

    stop_launched "$probe_pid"
    poll_until 10 window_gone "$WIN" || fail "$PLATFORM: the probe's window stayed"
done

echo "harness OK at scale $SWAY_SCALE"
