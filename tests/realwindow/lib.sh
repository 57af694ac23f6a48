# Shared by the real-window tests: a private X display, a private copy of the
# application folder, and small helpers to drive and look at the game.
# Sourced by each test script, which is given the application folder as $1.
set -euo pipefail

APP_SOURCE=${1:?usage: $0 APP_FOLDER}
WORK=$(mktemp -d)
APP="$WORK/app"
cp -r "$APP_SOURCE" "$APP"
rm -f "$APP/Pelgor.dat"
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$WORK/runtime"
# No session bus, and none to be started on demand. Without a bus address,
# Qt's D-Bus connection on X11 has libdbus fork the game to autolaunch one
# (dbus-launch), from one of its threads; in the sanitizer build that fork's
# child can wait for ever on an allocator lock another thread held at the
# fork, spinning at a full core as a copy of the game that outlives it. A test
# that needs a bus starts its own and sets the address.
export DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
GAME_PID=
XVFB_PID=
# Every copy of the game the test started, for cleanup.
GAME_PIDS=()

source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

# Ends what the test started, the games before their display: the game leaves
# on SIGTERM the way Quit does, saving its data file, and is waited for (then
# killed) before its folder goes. A game still running from the folder after
# that was lost track of: cleanup then returns 1, which fails the test.
cleanup() {
    local status=0 pid
    for pid in "${GAME_PIDS[@]}"; do
        end_process "$pid" 5 || true
    done
    end_leftovers "$WORK" || status=1
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    if [ -n "${KEEP_SHOTS:-}" ]; then
        cp "$WORK"/*.png "$KEEP_SHOTS"/ 2>/dev/null || true
    fi
    rm -rf "$WORK"
    return $status
}
trap 'cleanup || exit 1' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../xdisplay.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../gamefile.sh"

# Starts the game with these arguments and waits for its main window; leaves
# its id in $WIN. Given -display, the game has no DISPLAY of its own.
start_game() {
    local env=()
    [ -n "${PELGOR_GAME_LOCALE:-}" ] && env=(LANG="$PELGOR_GAME_LOCALE" LC_ALL="$PELGOR_GAME_LOCALE")
    [[ " $* " == *" -display "* ]] && env=(-u DISPLAY "${env[@]}")
    (cd "$WORK" && exec env "${env[@]}" "$APP/pelgor" "$@" >"$WORK/game.log" 2>&1) &
    track_game $!
    wait_main_window
}

# Notes a copy of the game just started in the background as $GAME_PID, and
# among those cleanup ends.
track_game() { # pid
    GAME_PID=$1
    GAME_PIDS+=("$1")
}

# Waits for the game's main window; leaves its id in $WIN. A search that fails
# is tried again: xdotool ends on the X error it gets when a window goes away
# while it walks the tree, as other programs on the display (a window manager,
# a clipboard manager) and the game's own splash make and destroy windows.
wait_main_window() {
    local deadline=$((SECONDS + 20))
    WIN=
    while [ -z "$WIN" ]; do
        [ $SECONDS -lt $deadline ] ||
            fail "the main window did not appear; the game said: $(tail -c 3000 "$WORK/game.log")"
        WIN=$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | sed -n 1p || true)
        [ -n "$WIN" ] || sleep 0.05
    done
    sleep 0.3
}

# Waits up to 5 s for the game to end; fails with `message` if it does not.
wait_game_ended() {
    for _ in $(seq 100); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "$1"
    GAME_PID=
}

# Clicks away the splash screen if it is up.
skip_splash() {
    local splash
    splash=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | sed -n 1p || true)
    if [ -n "$splash" ]; then
        xdotool mousemove 5 5 click 1
    fi
}

shot() {
    import -window root "$WORK/$1.png"
}

# The colour of a pixel in a screenshot, as RRGGBB.
pixel() {
    convert "$WORK/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

caption() {
    xdotool getwindowname "$WIN"
}

wait_caption() {
    local want=$1 seconds=${2:-10}
    local deadline=$((SECONDS + seconds))
    while [ "$(caption)" != "$want" ]; do
        [ $SECONDS -lt $deadline ] || fail "caption stayed '$(caption)', expected '$want'"
        sleep 0.02
    done
}

# The window's client origin on the screen: the field's top border (a black
# row with the green field right below it) is 8 pixels below the top of the
# client area, under the menu bar.
# A window's client area on the screen: x y width height. (xwininfo, since
# xdotool counts a window manager's frame border in twice.)
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

locate_field() {
    local x y row
    read -r x y _ _ <<<"$(window_geometry "$WIN")"
    shot locate
    row=$(field_border_row "$WORK/locate.png" "$x" "$y" 1)
    [ -n "$row" ] || fail "could not find the field in the window"
    CLIENT_X=$x
    CLIENT_Y=$((y + row - 8))
}

# Waits for a visible window with exactly this title and prints its id.
find_window() {
    local w
    for _ in $(seq 200); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sed -n 1p || true)
        [ -n "$w" ] && echo "$w" && return 0
        sleep 0.05
    done
    fail "no window '$1'"
}

# Gives a window the keyboard focus and presses keys in it.
press_in() { # window id, keys...
    local w=$1
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key "$@"
}

# One race of 101 quadrant entries on the pad as centre places it, once
# locate_field has found the field; leaves the Goal box up, its id in $GOAL.
race() {
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 5
    run_entries
    GOAL=$(find_window "Goal !")
}

# Answers Qt's file dialog titled $1 with the path $2, typed into its name field.
answer_file_dialog() { # title, path
    xdotool windowactivate --sync "$(find_window "$1")" 2>/dev/null || true
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
}

# Quadrant entries from quadrant 0, on the pad as centre places it: the 101 of
# a race (the first after GO only anchors the count), 2 ms apart, or as many
# as asked, that far apart.
run_entries() { # [count, pause]
    local count=${1:-101} pause=${2:-0.002} args=() i
    for ((i = 1; i <= count; i++)); do
        args+=(mousemove $(centre $((i % 4))) sleep "$pause")
    done
    xdotool "${args[@]}"
}

# The figures on the field in screenshot $1: runs of columns, along the rows
# where the runner stands, that are not all the field's green (the runner, and
# the ghost where it stands apart). The runner stands at 240 twips from the
# field's top at 120 and is 480 twips tall; its ground line (the bottom row) is
# left out.
figures() {
    local x y
    read -r x y <<<"$(at 135 280)"
    convert "$WORK/$1.png" -crop "$((9225 / 15))x$((420 / 15))+$x+$y" +repage \
        -fill black +opaque '#00FF00' -fill white -opaque '#00FF00' \
        -scale "$((9225 / 15))x1!" -threshold 99.9% txt:- |
        awk -F'[,:]' 'NR > 1 { dark = $0 !~ /#FFFFFF/; if (dark && !before) runs++; before = dark }
                      END { print runs + 0 }'
}

# Whether a window is no longer on the screen (unmapped or destroyed).
window_closed() { # id
    ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Waits up to 10 s for a window to close; fails with `message` if it does not.
wait_window_closed() { # id, message
    local _
    for _ in $(seq 200); do
        window_closed "$1" && return 0
        sleep 0.05
    done
    fail "$2"
}

# Answers Yes in the Goal box and closes the table box, which a Yes always
# brings (after the result's cue has been started); returns once it has gone.
answer_goal() { # the Goal box's id
    press_in "$1" Return
    local table
    table=$(find_window "High Score")
    press_in "$table" Return
    wait_window_closed "$table" "Return did not close the High Score box"
}
