# shellcheck shell=bash
# Shared by the tests that touch programs on a real touch screen: the test
# compositor (touchcompositor/, on wlroots' headless backend) with its
# Xwayland, a private copy of the application folder, and helpers to touch,
# click, press keys and look at windows. Sourced by each test script, which
# is given the application folder as $1.
#
# Every position is in the compositor's layout pixels, 1280x1024 of them at
# scale 1. A window without a parent shows its content at 40,40, a dialog in
# the output's middle; the newest window takes the keyboard.
#
# Settings, from the environment:
#   PLATFORM                 how start_game runs the game: wayland (natively)
#                            or xcb (through Xwayland)
#   PELGOR_TOUCH_COMPOSITOR  the compositor (test_touch_compositor beside the
#                            application folder's tests/wayland unless set)
#   KEEP_SHOTS               a folder to keep the screenshots in
set -euo pipefail

APP_SOURCE=${1:?usage: $0 APP_FOLDER}
BUILD_DIR=$(dirname "$(readlink -f "$APP_SOURCE")")
COMPOSITOR=${PELGOR_TOUCH_COMPOSITOR:-$BUILD_DIR/tests/wayland/touchcompositor/test_touch_compositor}
WORK=$(mktemp -d)
APP="$WORK/app"
cp -r "$APP_SOURCE" "$APP"
rm -f "$APP/Pelgor.dat"
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY WAYLAND_SOCKET DISPLAY XAUTHORITY SWAYSOCK QT_QPA_PLATFORM
# The game's windows without frames of Qt's drawing: the content is the window.
export QT_WAYLAND_DISABLE_WINDOWDECORATION=1
export DBUS_SESSION_BUS_ADDRESS=disabled:
GAME_PID=
COMPOSITOR_PID=
X_NUMBER=

source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

# Ends what the test started: the game, then the compositor (which ends its
# Xwayland). A game still running from the work folder after that was lost
# track of: cleanup then returns 1, which fails the test.
cleanup() {
    local status=0
    end_process "$GAME_PID" 5 || true
    end_leftovers "$WORK" || status=1
    end_process "$COMPOSITOR_PID" 5 || true
    if [ -n "$X_NUMBER" ] && [ -e "/tmp/.X$X_NUMBER-lock" ] &&
        ! kill -0 "$(tr -d ' \n' <"/tmp/.X$X_NUMBER-lock" 2>/dev/null)" 2>/dev/null; then
        rm -f "/tmp/.X$X_NUMBER-lock" "/tmp/.X11-unix/X$X_NUMBER"
    fi
    if [ -n "${KEEP_SHOTS:-}" ]; then
        cp "$WORK"/*.png "$WORK"/*.log "$KEEP_SHOTS"/ 2>/dev/null || true
    fi
    rm -rf "$WORK"
    return $status
}
trap 'cleanup || exit 1' EXIT

# The data file, at and centre; locate_field (below) sets their origin.
source "$(dirname "${BASH_SOURCE[0]}")/../gamefile.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command until it succeeds, 0.05 s apart, for at most `seconds`.
poll_until() { # seconds, command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# Starts the compositor as the coprocess COMP and waits until its Wayland
# socket and Xwayland take clients; exports WAYLAND_DISPLAY and DISPLAY.
start_compositor() {
    local answer socket display
    [ -x "$COMPOSITOR" ] || fail "no compositor at $COMPOSITOR (set PELGOR_TOUCH_COMPOSITOR)"
    coproc COMP { exec env WLR_RENDERER=pixman "$COMPOSITOR" 2>"$WORK/compositor.log"; }
    COMPOSITOR_PID=$COMP_PID
    read -r -t 30 answer socket display <&"${COMP[0]}" || true
    [ "$answer" = ready ] || fail "the compositor did not start: $(tail -c 3000 "$WORK/compositor.log")"
    export WAYLAND_DISPLAY=$socket DISPLAY=$display
    X_NUMBER=${display#:}
}

# Sends one command to the compositor and waits for its "ok"; the lines it
# prints before that go to standard output. Only the test's own shell reaches
# the compositor: not a $(...) or a pipeline (see windows for a list).
comp() {
    local line
    echo "$*" >&"${COMP[1]}"
    while read -r -t 60 line <&"${COMP[0]}"; do
        case $line in
        ok) return 0 ;;
        error*) fail "compositor, '$*': $line" ;;
        *) echo "$line" ;;
        esac
    done
    fail "the compositor did not answer '$*': $(tail -c 2000 "$WORK/compositor.log")"
}

# The mapped windows, one a line, tab-separated: id, shell (xdg or x11), the
# content's x y width height and the title; kept in $WORK/windows.txt.
windows() {
    comp list >"$WORK/windows.txt"
    cat "$WORK/windows.txt"
}

# Sets the variable named by $1 to the id of a window with exactly this
# title, other than the one with id $3 if given; returns 1 if there is none.
window_id_into() { # variable, title, other than
    local found
    windows >/dev/null
    found=$(awk -F'\t' -v t="$2" -v not="${3:-}" '$7 == t && $1 != not { print $1; exit }' \
        "$WORK/windows.txt")
    [ -n "$found" ] || return 1
    printf -v "$1" %s "$found"
}

# A window's "ID SHELL X Y WIDTH HEIGHT" by its id; fails if it is gone.
window_info() { # id
    local line
    windows >/dev/null
    line=$(awk -F'\t' -v id="$1" '$1 == id { print $1, $2, $3, $4, $5, $6 }' "$WORK/windows.txt")
    [ -n "$line" ] || fail "window $1 is gone"
    echo "$line"
}

# Whether the window with this id is gone.
window_gone() { # id
    windows >/dev/null
    ! awk -F'\t' -v id="$1" '$1 == id { found = 1 } END { exit !found }' "$WORK/windows.txt"
}

# The title of the window $WIN.
caption() {
    windows >/dev/null
    awk -F'\t' -v id="$WIN" '$1 == id { print $7 }' "$WORK/windows.txt"
}

# Waits up to `seconds` (10) for $WIN's title to read `want`.
wait_caption() { # want, seconds
    local want=$1 deadline=$((SECONDS + ${2:-10})) now
    while :; do
        windows >/dev/null
        now=$(awk -F'\t' -v id="$WIN" '$1 == id { print $7 }' "$WORK/windows.txt")
        [ "$now" != "$want" ] || return 0
        [ $SECONDS -lt $deadline ] || fail "${RUN:-}: caption stayed '$now', expected '$want'"
        sleep 0.02
    done
}

# Touches: a finger (ID) down at x y, moving through points, lifting; each
# event in a frame of its own, as a touch screen reports one finger.
touch_down() { comp down "$1" "$2" "$3" && comp frame; }
touch_up() { comp up "$1" && comp frame; }
# Moves finger ID through the points x y x y ..., `microseconds` apart (0:
# all at once).
touch_path() { # id, microseconds, x y...
    comp touchpath "$@"
}
# A tap: down and up at x y.
touch_tap() { # id, x, y
    touch_down "$@"
    touch_up "$1"
}

click() { comp click "$1" "$2"; }
move() { comp move "$1" "$2"; }
keys() { comp key "$@"; }
focus_window() { comp focus "$1"; }

# Takes a screenshot of the whole output to $WORK/NAME.png.
shot() {
    grim "$WORK/$1.png" 2>"$WORK/grim.log" || fail "grim could not take a screenshot: $(cat "$WORK/grim.log")"
}

# Starts the game on $PLATFORM from the work folder, its output in
# $WORK/game.log, clicks its splash away and waits for its main window; leaves
# the window's id in $WIN and the game's pid in $GAME_PID.
start_game() {
    (cd "$WORK" && exec env QT_QPA_PLATFORM="${PLATFORM:?}" "$APP/pelgor" "$@" >"$WORK/game.log" 2>&1) &
    GAME_PID=$!
    local splash x y w h
    if poll_until 20 main_or_splash; then
        if window_id_into splash Tamsel; then
            read -r _ _ x y w h <<<"$(window_info "$splash")"
            click $((x + w / 2)) $((y + h / 2))
        fi
    fi
    poll_until 20 window_id_into WIN 'Pelgor with Lumo!' ||
        fail "the main window did not appear; the game said: $(tail -c 3000 "$WORK/game.log")"
    settle_window "$WIN"
}

main_or_splash() {
    local id
    window_id_into id Tamsel || window_id_into id 'Pelgor with Lumo!'
}

# Waits up to 5 s until a window's place and size hold for 0.2 s.
settle_window() { # id
    local before now deadline=$((SECONDS + 5))
    now=$(window_info "$1")
    while :; do
        sleep 0.2
        before=$now
        now=$(window_info "$1")
        [ "$now" != "$before" ] || return 0
        [ $SECONDS -lt $deadline ] || fail "window $1 keeps moving: $now"
    done
}

# Finds the field in a screenshot of the main window (see field_border_row)
# and sets CLIENT_X and CLIENT_Y, the client area's origin in layout pixels.
locate_field() {
    local x y row
    move 0 0
    read -r _ _ x y _ _ <<<"$(window_info "$WIN")"
    shot locate
    row=$(field_border_row "$WORK/locate.png" "$x" "$y" 1)
    [ -n "$row" ] || fail "${RUN:-the game}: could not find the field in the window"
    CLIENT_X=$x
    CLIENT_Y=$((y + row - 8))
    read -r _ _ _ _ _ MAIN_HEIGHT <<<"$(window_info "$WIN")"
}

# The quadrant centres of entries `from` to `to` of a race from quadrant 0,
# as x y pairs.
entries() { # from, to
    local i points=()
    for ((i = $1; i <= $2; i++)); do
        points+=($(centre $((i % 4))))
    done
    echo "${points[@]}"
}

# Whether the Goal box is up.
goal_up() {
    local id
    window_id_into id "Goal !"
}

# Answers the Goal box with Yes and closes the table that then shows for a
# time that enters it; back at the start line with F2.
answer_goal() {
    local goal table
    poll_until 5 window_id_into goal "Goal !" || fail "${RUN:-}: no Goal box"
    focus_window "$goal"
    keys Return
    poll_until 5 window_id_into table "High Score" || fail "${RUN:-}: no table after Yes"
    focus_window "$table"
    keys Return
    poll_until 5 window_gone "$table" || fail "${RUN:-}: Return did not close the table"
    focus_window "$WIN"
    keys F2
    wait_caption "Pelgor" 5
}

# The session's first touch on the pad: on this output the x1 pad is small for
# a finger, and the touch offers a larger one in a box rather than clicking.
# A finger declines it on the box's No button, the right one at the bottom
# (Qt makes the click of the touch); the pad stays as it was.
decline_larger_pad() {
    local box x y w h
    touch_tap 0 $(centre 0)
    poll_until 5 window_id_into box Pelgor "$WIN" || fail "${RUN:-}: the first touch offered no larger pad"
    settle_window "$box"
    shot larger-pad-offered
    touch_tap 0 $(centre 0)
    [ "$(caption)" = "Pelgor with Lumo!" ] || fail "${RUN:-}: a touch went past the box to the race"
    read -r _ _ x y w h <<<"$(window_info "$box")"
    touch_tap 0 $((x + w - 51)) $((y + h - 24))
    poll_until 5 window_gone "$box" || fail "${RUN:-}: a finger on No did not close the larger pad's box"
    [ "$(caption)" = "Pelgor with Lumo!" ] || fail "${RUN:-}: the offering touch started a race: '$(caption)'"
    read -r _ _ _ _ _ h <<<"$(window_info "$WIN")"
    [ "$h" = "$MAIN_HEIGHT" ] || fail "${RUN:-}: the pad changed after No: the window is $h high, not $MAIN_HEIGHT"
}
