# A private X display for the tests that run the game in a real window.
# Sourced; expects a fail function and sets DISPLAY and XVFB_PID.

# A display of our own, at a number well away from those other tools pick: a
# server given its number takes the lock file that tells them it is in use, and
# says on a pipe when it is ready; a number found taken is skipped. No reset
# when the last client leaves: a game connecting during one would be turned away.
start_display() {
    local n number
    for n in $(shuf -i 200-899 -n 30); do
        [ -e "/tmp/.X$n-lock" ] && continue
        grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        exec 5< <(Xvfb ":$n" -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!"; wait)
        read -r _ XVFB_PID <&5
        if read -r number <&5 && [ "$number" = "$n" ]; then
            export DISPLAY=":$n"
            start_window_manager
            return 0
        fi
        XVFB_PID=
    done
    fail "could not start an X server"
}

# With PELGOR_WINDOW_MANAGER set (openbox), a window manager frames and places
# the windows, as on a player's desktop; it dies with the display. Waits until
# it has taken the screen over.
start_window_manager() {
    [ -n "${PELGOR_WINDOW_MANAGER:-}" ] || return 0
    command -v "$PELGOR_WINDOW_MANAGER" >/dev/null || fail "no window manager $PELGOR_WINDOW_MANAGER"
    "$PELGOR_WINDOW_MANAGER" >/dev/null 2>&1 &
    local _
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "the window manager $PELGOR_WINDOW_MANAGER did not start"
}
