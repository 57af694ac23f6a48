#!/usr/bin/env bash
# The game on a Wayland compositor (headless sway), at SWAY_SCALE, in each of
# the ways it runs there: natively by its own choice (with Xwayland beside the
# compositor and without), natively as forced (QT_QPA_PLATFORM=wayland with
# DISPLAY set) and through Xwayland (QT_QPA_PLATFORM=xcb). For each:
#   - the splash covers the output and a click closes it (or, under load, it
#     closes itself first, no sooner than it may);
#   - the main window is of its designed size and not resizable, so sway
#     floats it; its shell is the one asked for;
#   - every pad entry counts: a race finishes on exactly its 101st entry (the
#     anchoring one and 100 metres), with motions 1 ms apart and in one burst,
#     with and without the button held;
#   - the result boxes are modal over the main window and take the keys;
#   - the menus answer their keys: the table copied through Game reaches the
#     clipboard, and a clipboard manager's copy of it outlives Quit, which
#     ends the game at once with no X11 handover to wait for;
#   - the help window floats above the main window.
# At scale 2 the native pad is drawn from its 2x pictures: the screenshot has
# detail finer than a layout pixel there.
source "$(dirname "$0")/swaylib.sh"

start_sway
start_input

# The quadrant centres of entries `from` to `to` of a race from quadrant 0,
# as x y pairs.
entries() { # from, to
    local i points=()
    for ((i = $1; i <= $2; i++)); do
        points+=($(centre $((i % 4))))
    done
    echo "${points[@]}"
}

# Whether sway floats a window.
floating() { # id
    swaymsg -t get_tree -r | jq -e --argjson id "$1" \
        '.. | objects | select(.id? == $id) | .type == "floating_con"' >/dev/null
}

# Whether a window has the keyboard focus.
focused() { # id
    swaymsg -t get_tree -r | jq -e --argjson id "$1" \
        '.. | objects | select(.id? == $id) | .focused' >/dev/null
}

# Whether the window `above` is drawn over the window `below`: both float, and
# sway draws its floating windows in their order, the last on top.
floats_above() { # above, below
    swaymsg -t get_tree -r | jq -e --argjson a "$1" --argjson b "$2" '
        [.. | objects | select(.floating_nodes? != null) | .floating_nodes | map(.id)
         | select(index($a) != null and index($b) != null)][0] as $order
        | $order != null and ($order | index($a)) > ($order | index($b))' >/dev/null
}

# Sets the variable named by $1 to the id of a visible window other than the
# main window with exactly this title; fails (returns 1) if there is none.
box_into() { # variable, title
    local found
    found=$(windows | awk -F'\t' -v t="$2" -v main="$WIN" '$7 == t && $1 != main { print $1; exit }')
    [ -n "$found" ] || return 1
    printf -v "$1" %s "$found"
}

# The splash is judged from a record of sway's tree, taken from before the
# launch until the splash has gone, so that no state it passes through is
# missed by a check that looks too late: through Xwayland it shows first in
# the layout, then full screen, and it closes itself once its logo has been
# held, which under load may come before the click.
#
# record_splash notes, every 0.05 s, the seconds since `since` (read after
# the tree was) and the splash's "ID X Y WIDTH HEIGHT", or "-" while the tree
# has none. Leaves the recorder's pid in RECORDER_PID.
record_splash() { # file, since ($EPOCHREALTIME)
    local file=$1 since=$2
    : >"$file"
    (
        while :; do
            state=$(windows 2>/dev/null | awk -F'\t' '$7 == "Tamsel" { print $1, $3, $4, $5, $6; exit }') || state=
            awk -v now="$EPOCHREALTIME" -v since="$since" -v state="${state:--}" \
                'BEGIN { printf "%.3f %s\n", now - since, state }' >>"$file"
            sleep 0.05
        done
    ) &
    RECORDER_PID=$!
    PROGRAM_PIDS+=("$RECORDER_PID")
}

# The record from the splash's first showing on, one line each.
splash_record() { awk '$2 != "-" { shown = 1 } shown' "$1"; }
splash_seen() { [ -n "$(splash_record "$1")" ]; }
# The seconds at which the record first lacks the splash after showing it.
splash_gone_at() { splash_record "$1" | awk '$2 == "-" { print $1; exit }'; }
splash_gone() { [ -n "$(splash_gone_at "$1")" ]; }
# Whether the splash's client area was the whole output at some point.
splash_covered() { splash_record "$1" | awk '$3 " " $4 " " $5 " " $6 == "0 0 1280 1024" { f = 1 } END { exit !f }'; }
splash_covered_or_gone() { splash_covered "$1" || splash_gone "$1"; }
splash_history() { splash_record "$1" | uniq -f1 | tr '\n' ';'; }

# The splash closes itself 3.5 s after it is made: a 1.6 s ramp and a 0.9 s
# zoom in 0.1 s steps, then 1 s with the logo held. Qt's timers may each fire
# up to 5% early, so it cannot close itself sooner than 3.325 s after the
# launch.
SPLASH_SHORTEST=3.325

# The splash covers the output; a click away from where the main window comes
# closes it, or it closes itself, no sooner than it may. A click that the
# splash outlived longer than it can close itself is not told from its own
# closing: the test says so.
check_splash() { # record
    local record=$1 gone
    poll_until 10 splash_seen "$record" || fail "$RUN: no splash; the windows are: $(windows)"
    poll_until 5 splash_covered_or_gone "$record" ||
        fail "$RUN: the splash does not cover the output: $(splash_history "$record")"
    splash_covered "$record" || fail "$RUN: the splash closed without covering the output: $(splash_history "$record")"
    if ! splash_gone "$record"; then
        click 640 100
        poll_until 5 splash_gone "$record" || fail "$RUN: a click did not close the splash: $(splash_history "$record")"
        gone=$(splash_gone_at "$record")
        # Gone sooner than it could close itself, it went at the click.
        if awk -v gone="$gone" -v least="$SPLASH_SHORTEST" 'BEGIN { exit !(gone < least) }'; then
            echo "$RUN: the splash covered the output and a click closed it"
            CLICK_CLOSED+=("$RUN")
        else
            echo "$RUN: the splash covered the output and went $gone s after the launch, at the click or by itself"
        fi
    else
        gone=$(splash_gone_at "$record")
        awk -v gone="$gone" -v least="$SPLASH_SHORTEST" 'BEGIN { exit !(gone >= least) }' ||
            fail "$RUN: the splash closed itself $gone s after the launch, sooner than it may: $(splash_history "$record")"
        echo "$RUN: the splash covered the output and closed itself before the click"
    fi
    stop_launched "$RECORDER_PID"
}

# Whether the Goal box is up.
goal_up() {
    local id
    window_id_into id "Goal !"
}

# One race: the click on quadrant 0, GO, then `send` moves the pointer through
# entries 1 to 100 (the anchoring one and 99 metres); the race must not have
# finished. Then the 101st entry must finish it: the Goal box comes up.
race_with() { # how, send...
    local how=$1
    shift
    click $(centre 0)
    wait_caption "Pelgor GO!" 5
    "$@" 1 100
    sleep 0.5
    ! goal_up || fail "$RUN, $how: the race finished before its 101st entry"
    "$@" 101 101
    poll_until 5 goal_up || fail "$RUN, $how: the 101st entry did not finish the race (caption '$(caption)')"
    echo "$RUN, $how: finished on exactly the 101st entry"
}

send_spaced() { path 1000 $(entries "$1" "$2"); }
send_burst() { burst $(entries "$1" "$2"); }
send_held() {
    [ "$1" -gt 1 ] || button_down
    path 1000 $(entries "$1" "$2")
    [ "$2" -lt 101 ] || button_up
}
send_held_burst() {
    [ "$1" -gt 1 ] || button_down
    path 0 $(entries "$1" "$2")
    [ "$2" -lt 101 ] || button_up
}

# Answers the Goal box with Yes and closes the table that then shows for a
# time that enters it; back at the start line with F2.
answer_goal() {
    local goal table
    goal=$(find_window "Goal !")
    floating "$goal" && focused "$goal" || fail "$RUN: the Goal box is not a floating window with the focus"
    press_in "$goal" Return
    table=$(find_window "High Score" 5)
    press_in "$table" Return
    poll_until 5 window_gone "$table" || fail "$RUN: Return did not close the table"
    press_in "$WIN" F2
    wait_caption "Pelgor" 5
}

# Pixels of a region of a screenshot (layout pixels x y w h) that differ from
# the region drawn at one device pixel per layout pixel and enlarged: none
# when the region was drawn at 1x and doubled.
finer_than_layout() { # shot, x, y, w, h
    local s=$SWAY_SCALE crop
    crop="$((${4} * s))x$((${5} * s))+$((${2} * s))+$((${3} * s))"
    convert "$WORK/$1.png" -crop "$crop" +repage "$WORK/region.png"
    convert "$WORK/region.png" -sample "$((100 / s))%" -sample "$((100 * s))%" "$WORK/doubled.png"
    compare -metric AE "$WORK/region.png" "$WORK/doubled.png" null: 2>&1 | cut -d' ' -f1 || true
}

# The table as Game > Copy puts it on the clipboard, after the session's three
# races have filled it.
TABLE_PATTERN='^\(1\): [0-9.]+ \(2\): [0-9.]+ \(3\): [0-9.]+$'

run_session() { # name, platform, expected shell, env's arguments for the game...
    RUN=$1
    local platform=$2 shell=$3 info id w h
    shift 3
    write_data_file "#TRUE#" 1 0 "#FALSE#"
    local record="$WORK/splash-$RUN.txt"
    record_splash "$record" "$EPOCHREALTIME"
    PLATFORM=$platform launch "$WORK/game.log" env "$@" "$APP/pelgor"
    GAME_PID=$LAUNCHED_PID
    unset 'PROGRAM_PIDS[-1]'
    check_splash "$record"
    wait_main_window

    info=$(window_info "$WIN")
    read -r _ got_shell _ _ w h <<<"$info"
    [ "$got_shell" = "$shell" ] || fail "$RUN: the main window's shell is $got_shell, expected $shell"
    floating "$WIN" || fail "$RUN: sway tiles the main window: it is resizable"
    [ "$w" -eq 630 ] || fail "$RUN: the main window's client area is $w wide, expected 630"
    SIZES+=("$w x $h")
    echo "$RUN: main window $info, floating"

    locate_field
    race_with "1 ms apart" send_spaced
    answer_goal
    race_with "in a burst" send_burst
    answer_goal
    race_with "button held" send_held
    answer_goal
    race_with "button held, in a burst" send_held_burst
    answer_goal

    # At scale 2 the pad, natively, from its 2x pictures.
    if [ "$SWAY_SCALE" -ge 2 ]; then
        move 0 0
        shot "pad-$RUN"
        local finer
        finer=$(finer_than_layout "pad-$RUN" $(at 120 1080) 100 100)
        echo "$RUN: pixels of the pad finer than a layout pixel: $finer"
        if [ "$shell" = xdg_shell ]; then
            [ "$finer" -gt 500 ] || fail "$RUN: the pad is drawn at 1x and enlarged ($finer finer pixels)"
        fi
    fi

    # The table through the Game menu's keys, to the clipboard, kept by a
    # clipboard manager as Wayland desktops run one.
    # The manager keeps every text the clipboard gets, one a line, as
    # clipboard histories do.
    wl-paste --watch sh -c "cat >>'$WORK/kept-$RUN.txt'; echo >>'$WORK/kept-$RUN.txt'" >/dev/null 2>&1 &
    local watcher=$!
    CLIPBOARD_PIDS+=("$watcher")
    focus_window "$WIN"
    with_modifier Alt_L g
    sleep 0.3
    keys c
    # The box's title is the main window's after a race: the other one.
    poll_until 5 box_into id "Pelgor" || fail "$RUN: no box after Game > Copy: $(windows)"
    settle_window "$id"
    floating "$id" && focused "$id" || fail "$RUN: the copy's box is not a floating window with the focus"
    press_in "$id" Return
    poll_until 5 window_gone "$id" || fail "$RUN: Return did not close the copy's box"
    poll_until 5 clipboard_has_table || fail "$RUN: the copied table is not on the clipboard: '$(clipboard || true)'"
    local table
    table=$(clipboard)
    echo "$RUN: the table is on the clipboard: $table"

    # Help floats above the main window.
    press_in "$WIN" F1
    info=$(wait_window "Pelgor Help")
    read -r id _ <<<"$info"
    floating "$id" || fail "$RUN: the help window is tiled under the floating main window"
    floats_above "$id" "$WIN" || fail "$RUN: the main window covers the help window"
    echo "$RUN: help $info floats above the main window"
    move 0 0
    shot "help-$RUN"
    # Closed as a player closes it, through its frame's close (sway's kill).
    sway_command "[con_id=$id] kill"
    poll_until 5 window_gone "$id" || fail "$RUN: the help window did not close"

    # Quit: at once, and the manager's copy outlives the game.
    focus_window "$WIN"
    poll_until 5 focused "$WIN" || fail "$RUN: the main window did not take the focus back"
    keys F9
    local started=$SECONDS
    poll_until 5 process_gone "$GAME_PID" || fail "$RUN: the game did not end within 5 s of Quit"
    wait "$GAME_PID" 2>/dev/null && status=0 || status=$?
    [ "$status" -eq 0 ] || fail "$RUN: the game ended with status $status"
    GAME_PID=
    grep -qxF "$table" "$WORK/kept-$RUN.txt" 2>/dev/null ||
        fail "$RUN: the clipboard manager kept no table: '$(cat "$WORK/kept-$RUN.txt" 2>/dev/null)'"
    echo "$RUN: ended $((SECONDS - started)) s after Quit; the manager kept the table"
    kill "$watcher" 2>/dev/null || true
    [ ! -s "$WORK/game.log" ] || echo "$RUN: the game said: $(head -c 2000 "$WORK/game.log")"
}

clipboard_has_table() { clipboard | grep -Eq "$TABLE_PATTERN"; }

SIZES=()
# The sessions in which the splash went at the click sooner than it can close
# itself; under load the click may come too late to tell in some.
CLICK_CLOSED=()
# The game's own choice with Xwayland beside the compositor, and with none.
run_session native "" xdg_shell
run_session wayland-only "" xdg_shell -u DISPLAY
# Platforms the user forces.
run_session forced-wayland wayland xdg_shell
run_session xwayland xcb xwayland
for size in "${SIZES[@]}"; do
    [ "$size" = "${SIZES[0]}" ] || fail "the main window's client area differs between runs: ${SIZES[*]}"
done
[ ${#CLICK_CLOSED[@]} -gt 0 ] || fail "in no session did the splash go at the click sooner than it can close itself"
echo "PASS"
