#!/usr/bin/env bash
# The copied table can still be pasted after the game has ended: a clipboard
# manager, as desktops run one, keeps it. PELGOR_CLIPBOARD_MANAGER names the
# manager: xfsettingsd (Xfce's, which is handed the text at the end), parcellite
# (which copies every new clipboard text and offers it again once its owner is
# gone), or the path of a program that prints "ready" once it runs, such as the
# minimal manager built for the tests.
#
# Each case has a desktop session of its own: a display, a session bus, a home
# folder and the manager. A plain Qt program that copies a text and quits goes
# first, so that a manager that keeps nothing reads as that, not as the game's
# fault; then the game copies its table and ends on Quit, on SIGTERM, when its
# window is closed (through a window manager, as a player closes it), and on
# the answer No in the result box after a race.
source "$(dirname "$0")/lib.sh"

MANAGER=${PELGOR_CLIPBOARD_MANAGER:?}
CONTROL=${PELGOR_CLIPBOARD_CONTROL:?}
SELECTION_OWNER=${PELGOR_SELECTION_OWNER:?}
MANAGER_PID=
BUS_PID=
trap 'end_session; cleanup || exit 1' EXIT

# A table with two entries, so that the clipboard items are shown.
entry() { printf '"HighScore(%s):",%s\r\n"Date","01-02-2026"\r\n"Time","03:04:05"\r\n' "$@"; }
{
    printf '"Brantic Lumo! Score/Config"\r\n"Clockwise",#TRUE#\r\n"MSSize",1\r\n'
    entry 1 12.34
    entry 2 13.5
    entry 3 9999
    printf '"Character Number",0\r\n"Audio Switch",#FALSE#\r\n'
} >"$APP/Pelgor.dat"
TABLE="(1): 12.34 (2): 13.5"

# Waits up to ten seconds for a command to succeed.
wait_for() {
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

manager_log() { tail -c 2000 "$SESSION/manager.log" 2>/dev/null || true; }

owns_manager_selection() { [ "$("$SELECTION_OWNER" CLIPBOARD_MANAGER)" != 0x0 ]; }

# Starts the manager on the session's display and waits until it runs.
start_manager() {
    case $MANAGER in
    xfsettingsd)
        command -v xfsettingsd >/dev/null || fail "xfsettingsd is not installed"
        # -D: no window manager to wait for.
        xfsettingsd -D >"$SESSION/manager.log" 2>&1 &
        MANAGER_PID=$!
        wait_for owns_manager_selection ||
            fail "xfsettingsd did not take CLIPBOARD_MANAGER: $(manager_log)"
        ;;
    parcellite)
        command -v parcellite >/dev/null || fail "parcellite is not installed"
        parcellite -n >"$SESSION/manager.log" 2>&1 &
        MANAGER_PID=$!
        ;;
    *)
        "$MANAGER" >"$SESSION/manager.log" 2>&1 &
        MANAGER_PID=$!
        wait_for grep -q ready "$SESSION/manager.log" ||
            fail "the clipboard manager did not start: $(manager_log)"
        ;;
    esac
}

# Returns once the manager has taken its own copy of this clipboard text, where
# it copies texts as they come (parcellite writes each to its history file).
wait_manager_copy() {
    case $MANAGER in
    parcellite)
        wait_for grep -qaF "$1" "$HOME/.local/share/parcellite/history" ||
            fail "parcellite did not copy '$1': $(manager_log)"
        ;;
    esac
}

# A session for one case, named for it: a display (with this window manager,
# if one is named), a session bus, a home folder and the manager, which runs
# once it returns.
start_session() { # name [window manager]
    SESSION="$WORK/$1"
    mkdir -p "$SESSION/home"
    export HOME="$SESSION/home"
    PELGOR_WINDOW_MANAGER=${2:-} start_display
    local bus # its address, then its process id
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
        fail "could not start a session bus"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    export DBUS_SESSION_BUS_ADDRESS
    BUS_PID=$(sed -n 2p <<<"$bus")
    start_manager
}

# Stops what start_session started; the trap runs it too.
end_session() {
    local pid
    if [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null; then
        wait_for gone "$GAME_PID" || true
    fi
    for pid in "$MANAGER_PID" "$BUS_PID" "$XVFB_PID"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    GAME_PID='' MANAGER_PID='' BUS_PID='' XVFB_PID=''
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# Waits for a process to end; it must end with status 0.
wait_end() { # pid, what
    local status=0
    wait_for gone "$1" || fail "$2: did not end"
    wait "$1" || status=$?
    [ $status -eq 0 ] || fail "$2: ended with status $status"
}

# What a paste gives, once it gives this text or after forty seconds: a
# manager that offers the text again after its owner has gone may take a
# while. Parcellite asks the owner for its targets twice a second; when the
# owner ends with such a question unanswered (it answers none while it ends),
# parcellite waits 30 seconds for the answer before it offers its copy.
paste_expecting() { # text
    local pasted
    for _ in $(seq 200); do
        pasted=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
        [ "$pasted" = "$1" ] && break
        sleep 0.2
    done
    echo "$pasted"
}

# --- A plain Qt program copies a text and quits through its event loop.
start_session control
control_text="copied by a plain Qt program"
mkfifo "$SESSION/control.in"
"$CONTROL" "$control_text" <"$SESSION/control.in" >"$SESSION/control.log" 2>&1 &
CONTROL_PID=$!
exec 6>"$SESSION/control.in"
wait_for grep -q copied "$SESSION/control.log" || fail "the Qt program did not copy: $(cat "$SESSION/control.log")"
wait_manager_copy "$control_text"
exec 6>&- # its standard input ends: it quits
wait_end "$CONTROL_PID" "the plain Qt program"
pasted=$(paste_expecting "$control_text")
[ "$pasted" = "$control_text" ] ||
    fail "$MANAGER itself does not keep a plain Qt program's text: the clipboard holds '$pasted' ($(manager_log))"
echo "$MANAGER keeps a plain Qt program's text"
end_session

# --- The game copies the table and ends on each of these.
for ending in quit sigterm close no; do
    wm=
    [ "$ending" = close ] && wm=openbox
    start_session "$ending" "$wm"
    start_game
    skip_splash
    press_in "$WIN" alt+g
    sleep 0.3
    xdotool key c
    box=$(find_window "Pelgor")
    press_in "$box" Return
    [ "$(xclip -o -selection clipboard)" = "$TABLE" ] || fail "$ending: the table was not copied"
    wait_manager_copy "$TABLE"
    case $ending in
    quit) press_in "$WIN" F9 ;;
    sigterm) kill -TERM "$GAME_PID" ;;
    close) press_in "$WIN" alt+F4 ;; # openbox's key to close a window
    no)
        locate_field
        race
        press_in "$GOAL" alt+n
        ;;
    esac
    wait_end "$GAME_PID" "$ending: the game"
    GAME_PID=
    pasted=$(paste_expecting "$TABLE")
    [ "$pasted" = "$TABLE" ] ||
        fail "$ending: after the game ended the clipboard holds '$pasted', expected '$TABLE' ($(manager_log))"
    echo "$ending: $MANAGER kept the table: $pasted"
    end_session
done
