# shellcheck shell=bash
# Shared by the tests that run programs under a real Wayland compositor: a
# headless sway of their own with its Xwayland, a virtual pointer and keyboard
# on its seat, a private copy of the application folder, and small helpers to
# drive and look at windows. Sourced by each test script, which is given the
# application folder as $1.
#
# Every position is in sway's layout pixels (logical pixels), 1280x1024 of
# them at any scale: with SWAY_SCALE=2 the output has 2560x2048 device pixels,
# a window at 100,50 shows at 200,100 in a screenshot, and pixel takes layout
# pixels too. sway draws the pointer into the output, so screenshots show it.
#
# Settings, from the environment:
#   SWAY_SCALE             the output's scale, a whole number (1 unless set)
#   SWAY_USER              who sway runs as when the tests run as root, which
#                          sway refuses (nobody unless set)
#   SWAY_EXTRA_CONFIG      more lines for sway's configuration
#   PLATFORM               how launch and start_game run a Qt program: wayland
#                          (natively), xcb (through Xwayland), or unset (the
#                          program's own choice)
#   PELGOR_WAYLAND_INPUT   the input client (test_wayland_input beside the
#                          application folder's tests/wayland unless set)
#   PELGOR_GAME_LOCALE     the locale the game (only the game) runs in
#   KEEP_SHOTS             a folder to keep the screenshots in
set -euo pipefail

APP_SOURCE=${1:?usage: $0 APP_FOLDER}
BUILD_DIR=$(dirname "$(readlink -f "$APP_SOURCE")")
VIRTUAL_INPUT=${PELGOR_WAYLAND_INPUT:-$BUILD_DIR/tests/wayland/test_wayland_input}
SWAY_SCALE=${SWAY_SCALE:-1}
[[ $SWAY_SCALE =~ ^[1-9][0-9]*$ ]] || {
    echo "FAIL: SWAY_SCALE must be a whole number, not $SWAY_SCALE" >&2
    exit 1
}
WORK=$(mktemp -d)
APP="$WORK/app"
cp -r "$APP_SOURCE" "$APP"
rm -f "$APP/Pelgor.dat"
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY WAYLAND_SOCKET DISPLAY XAUTHORITY SWAYSOCK QT_QPA_PLATFORM
SWAY_DIR="$WORK/sway"
GAME_PID=
SWAY_PID=
INPUT_PID=
XWAYLAND_PID=
X_NUMBER=
PROGRAM_PIDS=()
CLIPBOARD_PIDS=()

source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

# Ends a process of ours: SIGTERM, up to 5 s to leave, then SIGKILL; returns
# once it is gone.
stop_process() {
    end_process "$1" 5 || true
}

# Ends what the test started, the game and the other programs before the
# compositor. A game still running from the work folder after that was lost
# track of: cleanup then returns 1, which fails the test.
cleanup() {
    local pid status=0
    # The game leaves on SIGTERM the way Quit does, saving its data file: it
    # finishes before its folder goes.
    stop_process "$GAME_PID"
    for pid in "${PROGRAM_PIDS[@]}" "${CLIPBOARD_PIDS[@]}" "$INPUT_PID"; do
        stop_process "$pid"
    done
    end_leftovers "$WORK" || status=1
    # sway ends its Xwayland and removes the X display's socket and lock file;
    # after a sway that had to be killed, they go here.
    stop_process "$SWAY_PID"
    if [ -n "$XWAYLAND_PID" ]; then
        kill -KILL "$XWAYLAND_PID" 2>/dev/null || true
    fi
    if [ -n "$X_NUMBER" ] && [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$X_NUMBER-lock")" = "$SWAY_PID" ]; then
        rm -f "/tmp/.X$X_NUMBER-lock" "/tmp/.X11-unix/X$X_NUMBER"
    fi
    if [ -n "${KEEP_SHOTS:-}" ]; then
        cp "$WORK"/*.png "$KEEP_SHOTS"/ 2>/dev/null || true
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

# The command prefix that runs sway: as nobody (or SWAY_USER) for root, with
# no supplementary groups; as themself for anyone else.
sway_runner() {
    [ "$(id -u)" -eq 0 ] || return 0
    local user=${SWAY_USER:-nobody}
    echo setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups
}

# sway's configuration: the one headless output, 1280x1024 layout pixels at
# SWAY_SCALE, an Xwayland started at once (so its display is known before any
# X client), keyboard focus that stays where it is put or a new window takes
# it rather than following the pointer. No bar and no key bindings.
write_sway_config() {
    cat >"$SWAY_DIR/config" <<EOF
output HEADLESS-1 resolution $((1280 * SWAY_SCALE))x$((1024 * SWAY_SCALE)) position 0 0 scale $SWAY_SCALE
xwayland force
focus_follows_mouse no
${SWAY_EXTRA_CONFIG:-}
EOF
}

# Starts sway headless, rendering in software with no input devices, in a
# runtime folder of its own that only its user reaches; its Xwayland takes the
# cookie in $SWAY_DIR/xauthority, which sway's own X connection reads too (see
# xwayland_auth.sh). Waits until its Wayland socket, its IPC and its Xwayland
# answer. Exports WAYLAND_DISPLAY (the socket's absolute path), SWAYSOCK,
# DISPLAY and XAUTHORITY for the programs the test runs; their own
# XDG_RUNTIME_DIR stays theirs.
start_sway() {
    local runner uid gid
    read -ra runner <<<"$(sway_runner)"
    mkdir -m 700 "$SWAY_DIR" "$SWAY_DIR/run"
    write_sway_config
    cp "$(dirname "${BASH_SOURCE[0]}")/xwayland_auth.sh" "$SWAY_DIR/xwayland"
    chmod 755 "$SWAY_DIR/xwayland"
    if [ ${#runner[@]} -gt 0 ]; then
        uid=$(id -u "${SWAY_USER:-nobody}")
        gid=$(id -g "${SWAY_USER:-nobody}")
        chmod 711 "$WORK"
        chown -R "$uid:$gid" "$SWAY_DIR"
        # X sockets go in a folder everyone may write to; made by sway's user
        # it would be theirs alone.
        [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    else
        uid=$(id -u)
    fi
    "${runner[@]}" env -i PATH="$PATH" HOME="$SWAY_DIR" LANG=C.UTF-8 \
        XDG_RUNTIME_DIR="$SWAY_DIR/run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_XWAYLAND="$SWAY_DIR/xwayland" XAUTHORITY="$SWAY_DIR/xauthority" \
        sway -c "$SWAY_DIR/config" >"$WORK/sway.log" 2>&1 &
    SWAY_PID=$!

    export SWAYSOCK="$SWAY_DIR/run/sway-ipc.$uid.$SWAY_PID.sock"
    poll_until 20 sway_answers ||
        fail "sway did not start; it said: $(tail -c 3000 "$WORK/sway.log")"
    WAYLAND_DISPLAY=$(find "$SWAY_DIR/run" -maxdepth 1 -type s -name 'wayland-*' | sed -n 1p)
    [ -n "$WAYLAND_DISPLAY" ] || fail "sway answers but has no Wayland socket"
    export WAYLAND_DISPLAY
    poll_until 10 output_ready || fail "sway's output is not at scale $SWAY_SCALE: $(swaymsg -t get_outputs)"

    poll_until 20 test -s "$SWAY_DIR/xwayland.display" ||
        fail "Xwayland did not start; sway said: $(tail -c 3000 "$WORK/sway.log")"
    read -r X_NUMBER XWAYLAND_PID <"$SWAY_DIR/xwayland.display"
    export DISPLAY=":$X_NUMBER" XAUTHORITY="$SWAY_DIR/xauthority"
    poll_until 20 timeout 5 xprop -root -len 0 >/dev/null 2>&1 ||
        fail "Xwayland on $DISPLAY does not answer; sway said: $(tail -c 3000 "$WORK/sway.log")"
}

# Whether sway is alive and answers on its IPC socket.
sway_answers() {
    kill -0 "$SWAY_PID" 2>/dev/null || fail "sway ended; it said: $(tail -c 3000 "$WORK/sway.log")"
    [ -S "$SWAYSOCK" ] && swaymsg -t get_version >/dev/null 2>&1
}

# Whether the output is up at SWAY_SCALE.
output_ready() {
    swaymsg -t get_outputs -r | jq -e --argjson s "$SWAY_SCALE" \
        '.[0] | .active and .scale == $s and .rect.width == 1280 and .rect.height == 1024' >/dev/null
}

# The layout's size in layout pixels: width height.
layout_size() {
    swaymsg -t get_outputs -r | jq -r '.[0].rect | "\(.width) \(.height)"'
}

# Runs sway commands, each a separate argument; fails with sway's answer if
# one is refused.
sway_command() {
    local IFS=';' answer
    answer=$(swaymsg -- "$*" 2>&1) || fail "sway refused '$*': $answer"
}

# Starts the input client, which gives seat0 a virtual pointer and keyboard,
# and waits until the seat has both. The client reads its commands on the
# coprocess VIRTUAL_INPUT; see input_command.
start_input() {
    local size answer
    size=$(layout_size)
    [ -x "$VIRTUAL_INPUT" ] || fail "no input client at $VIRTUAL_INPUT (set PELGOR_WAYLAND_INPUT)"
    # shellcheck disable=SC2086 # the layout's width and height as two arguments
    coproc VIRTUAL_INPUT { exec "$VIRTUAL_INPUT" $size 2>"$WORK/input.log"; }
    INPUT_PID=$VIRTUAL_INPUT_PID
    read -r -t 10 answer <&"${VIRTUAL_INPUT[0]}" || true
    [ "$answer" = ready ] || fail "the input client did not start: $(cat "$WORK/input.log")"
    poll_until 10 seat_has_input ||
        fail "seat0 has no pointer and keyboard: $(swaymsg -t get_seats)"
}

# Whether seat0 has a pointer and a keyboard (capabilities 1 and 2).
seat_has_input() {
    swaymsg -t get_seats -r |
        jq -e '.[] | select(.name == "seat0") | (.capabilities % 4) == 3' >/dev/null
}

# Sends one command line to the input client (see virtual_input.cpp) and
# waits until the compositor has handled it. Only the test's own shell reaches
# the client: not a $(...) or a pipeline.
input_command() {
    local answer
    echo "$*" >&"${VIRTUAL_INPUT[1]}"
    read -r -t 60 answer <&"${VIRTUAL_INPUT[0]}" || fail "the input client did not answer '$*'"
    [ "$answer" = ok ] || fail "input '$*': $answer"
}

# Starts a program (a command and its arguments) on $PLATFORM from the work
# folder, its output to a log file; adds it to those cleanup ends and leaves
# its pid in $LAUNCHED_PID.
launch() { # log file, command...
    local log=$1 env=(-u QT_QPA_PLATFORM)
    shift
    [ -n "${PLATFORM:-}" ] && env=(QT_QPA_PLATFORM="$PLATFORM")
    (cd "$WORK" && exec env "${env[@]}" "$@" >"$log" 2>&1) &
    LAUNCHED_PID=$!
    PROGRAM_PIDS+=("$LAUNCHED_PID")
}

# Ends a program that launch started (SIGTERM, then SIGKILL after 5 s) and
# waits until it is gone.
stop_launched() { # pid
    local pid kept=()
    stop_process "$1"
    poll_until 5 process_gone "$1" || fail "program $1 did not end"
    for pid in "${PROGRAM_PIDS[@]}"; do
        [ "$pid" = "$1" ] || kept+=("$pid")
    done
    PROGRAM_PIDS=("${kept[@]}")
}

# Starts the game with these arguments on $PLATFORM, its output in
# $WORK/game.log, and waits for its main window; leaves the window's id in
# $WIN and the game's pid in $GAME_PID.
start_game() {
    local env=()
    [ -n "${PELGOR_GAME_LOCALE:-}" ] && env=(LANG="$PELGOR_GAME_LOCALE" LC_ALL="$PELGOR_GAME_LOCALE")
    launch "$WORK/game.log" env "${env[@]}" "$APP/pelgor" "$@"
    GAME_PID=$LAUNCHED_PID
    unset 'PROGRAM_PIDS[-1]'
    wait_main_window
}

# Waits up to 5 s for the game to end; fails with `message` if it does not.
wait_game_ended() { # message
    poll_until 5 process_gone "$GAME_PID" || fail "$1"
    GAME_PID=
}

# Whether a process has ended.
process_gone() { # pid
    ! kill -0 "$1" 2>/dev/null
}

# Clicks away the splash screen if it is up.
skip_splash() {
    local splash x y w h
    window_id_into splash Tamsel || return 0
    read -r _ _ x y w h <<<"$(window_info "$splash")"
    click $((x + w / 2)) $((y + h / 2))
}

# Waits for the game's main window and for its place to settle; leaves its id
# in $WIN.
wait_main_window() {
    poll_until 20 window_id_into WIN 'Pelgor with Lumo!' ||
        fail "the main window did not appear; the game said: $(tail -c 3000 "$WORK/game.log")"
    settle_window "$WIN"
}

# The visible windows (views) in sway's tree, one a line: id, shell
# (xdg_shell or xwayland), the client area's x y width height in layout pixels
# (its frame left out) and the title, tab-separated.
windows() {
    swaymsg -t get_tree -r | jq -r '.. | objects | select(.shell? != null and .visible == true)
        | [.id, .shell, .rect.x + .window_rect.x, .rect.y + .window_rect.y,
           .window_rect.width, .window_rect.height, (.name // "")] | @tsv'
}

# Sets the variable named by $1 to the id of a visible window with exactly
# this title; fails (returns 1) if there is none.
window_id_into() { # variable, title
    local found
    found=$(windows | awk -F'\t' -v t="$2" '$7 == t { print $1; exit }')
    [ -n "$found" ] || return 1
    printf -v "$1" %s "$found"
}

# Waits up to `seconds` (10) for a visible window with exactly this title and
# prints its id.
find_window() { # title, seconds
    local id
    poll_until "${2:-10}" window_id_into id "$1" ||
        fail "no window '$1'; the windows are: $(windows)"
    echo "$id"
}

# Waits for a visible window with exactly this title and for its place to
# settle, and prints "ID SHELL X Y WIDTH HEIGHT": its shell and client area
# in layout pixels.
wait_window() { # title, seconds
    local id
    id=$(find_window "$@")
    settle_window "$id"
    window_info "$id"
}

# Waits up to 5 s until a window's place and size hold for 0.2 s: sway puts
# its title bar over a Wayland window, which moves the client area down, only
# once the program has asked for it, after the window first shows.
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

# A window's "ID SHELL X Y WIDTH HEIGHT" by its id; fails if it is gone.
window_info() { # id
    local line
    line=$(windows | awk -F'\t' -v id="$1" '$1 == id { print $1, $2, $3, $4, $5, $6 }')
    [ -n "$line" ] || fail "window $1 is gone"
    echo "$line"
}

# Whether the window with this id is gone (or hidden).
window_gone() { # id
    ! windows | awk -F'\t' -v id="$1" '$1 == id { found = 1 } END { exit !found }'
}

# A window's client area in layout pixels: x y width height.
window_geometry() { # id
    local info
    info=$(window_info "$1")
    echo "$info" | cut -d' ' -f3-
}

# The title of the window $WIN.
caption() {
    windows | awk -F'\t' -v id="$WIN" '$1 == id { print $7 }'
}

# Waits up to `seconds` (10) for $WIN's title to read `want`.
wait_caption() { # want, seconds
    local want=$1 deadline=$((SECONDS + ${2:-10}))
    while [ "$(caption)" != "$want" ]; do
        [ $SECONDS -lt $deadline ] || fail "caption stayed '$(caption)', expected '$want'"
        sleep 0.02
    done
}

# Gives a window the keyboard focus.
focus_window() { # id
    sway_command "[con_id=$1] focus"
}

# Gives a window the keyboard focus and presses keys in it (see keys).
press_in() { # id, keys...
    focus_window "$1"
    shift
    keys "$@"
}

# Presses and releases keys, named by their keysyms: a, A (with Shift),
# Return, Escape, F2.
keys() {
    input_command key "$@"
}

# Presses a key with a modifier held: with_modifier Alt_L g (also Control_L,
# Shift_L).
with_modifier() { # modifier, key
    input_command down "$1"
    input_command key "$2"
    input_command up "$1"
}

# Moves the pointer to x y. Moved onto a window from outside it, the pointer
# enters it: a native Wayland window gets an enter event with the position
# and no motion, an X window (through Xwayland) a motion too.
move() {
    sway_command "seat seat0 cursor set $1 $2"
}

# Clicks at x y with a button (button1, the left, unless given; button2 is
# the middle, button3 the right).
click() { # x, y, button
    local button=${3:-button1}
    sway_command "seat seat0 cursor set $1 $2" "seat seat0 cursor press $button" \
        "seat seat0 cursor release $button"
}

# Presses or releases a button where the pointer is, for drags.
button_down() { sway_command "seat seat0 cursor press ${1:-button1}"; }
button_up() { sway_command "seat seat0 cursor release ${1:-button1}"; }

# Moves the pointer through the points x y x y ... with no pause: one message
# to sway, which sends the program one motion for each. While a button is
# held (button_down), sway sends the program no motion for these moves: use
# `path 0`, through the virtual pointer, instead.
burst() {
    local commands=()
    while [ $# -ge 2 ]; do
        commands+=("seat seat0 cursor set $1 $2")
        shift 2
    done
    sway_command "${commands[@]}"
}

# Moves the pointer through the points x y x y ..., `microseconds` apart
# (1000 for a 1000 Hz mouse), through the virtual pointer.
path() { # microseconds, x y...
    input_command path "$@"
}

# Takes a screenshot of the whole output to $WORK/NAME.png, in device pixels.
shot() {
    grim "$WORK/$1.png" || fail "grim could not take a screenshot"
}

# A screenshot's size in device pixels: WIDTHxHEIGHT.
shot_size() {
    convert "$WORK/$1.png" -format '%wx%h' info:
}

# The colour of a pixel in a screenshot, as RRGGBB, at a point in layout
# pixels (the top-left device pixel of it at a scale above 1).
pixel() { # name, x, y
    pixels "$@"
}

# The colours of pixels in a screenshot at the points x y x y ... in layout
# pixels, as RRGGBB one a line: one reading of the file for them all.
pixels() { # name, x y...
    local name=$1 format=
    shift
    while [ $# -ge 2 ]; do
        format+="%[hex:p{$(($1 * SWAY_SCALE)),$(($2 * SWAY_SCALE))}]\n"
        shift 2
    done
    convert "$WORK/$name.png" -format "$format" info: | cut -c1-6
}

# The clipboard's text.
clipboard() {
    timeout 5 wl-paste --no-newline 2>/dev/null
}

# Puts text on the clipboard, held by a wl-copy that stays until another
# program takes the clipboard or cleanup ends it; waits until it is there.
set_clipboard() { # text
    wl-copy --foreground -- "$1" 2>>"$WORK/wl-copy.log" &
    CLIPBOARD_PIDS+=("$!")
    poll_until 5 clipboard_is "$1" || fail "wl-copy did not take the clipboard"
}

# Whether the clipboard's text is exactly this.
clipboard_is() { # text
    [ "$(clipboard || true)" = "$1" ]
}

# Finds the field in a screenshot of the main window: its top border is a black
# row with the green field right below it, 8 pixels below the client area's
# top under the menu bar. Sets CLIENT_X and CLIENT_Y, in layout pixels.
locate_field() {
    local x y s=$SWAY_SCALE row
    move 0 0
    read -r x y _ _ <<<"$(window_geometry "$WIN")"
    shot locate
    row=$(field_border_row "$WORK/locate.png" "$x" "$y" "$s")
    [ -n "$row" ] || fail "${RUN:-the game}: could not find the field in the window"
    CLIENT_X=$x
    CLIENT_Y=$((y + row / s - 8))
}
