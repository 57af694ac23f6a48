# Shared by the install tests: a work folder, a private X display, and starting
# and leaving an installed copy of the game. Sourced; $1 is the build folder.
set -euo pipefail

BUILD=$(cd "${1:?usage: $0 BUILD_FOLDER}" && pwd)
WORK=$(mktemp -d)
chmod 755 "$WORK" # another user may have to reach the game and its home in here
GAME_PID=
XVFB_PID=
CLEANUPS=()

source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

# Ends the game before its display (a game still running from the work folder
# after that fails the test), then runs the test's own clean-up steps.
cleanup() {
    local status=$?
    end_process "$GAME_PID" 5 || true
    end_leftovers "$WORK" || status=1
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    local step
    for step in "${CLEANUPS[@]}"; do
        eval "$step" || true
    done
    if [ $status -ne 0 ] && [ -f "$WORK/game.log" ]; then
        echo "--- the game's output:" >&2
        cat "$WORK/game.log" >&2
    fi
    rm -rf "$WORK"
    return $status
}
trap 'cleanup || exit 1' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Installs the build into a prefix of its own and leaves its path in $PREFIX.
install_to_prefix() {
    PREFIX="$WORK/prefix"
    cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
        { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
}

# The project's version, as the build was configured.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt"
}

source "$(dirname "${BASH_SOURCE[0]}")/../xdisplay.sh"

# Whether the X server still runs and answers, for failure messages.
display_state() {
    local state="X server $XVFB_PID on $DISPLAY"
    kill -0 "$XVFB_PID" 2>/dev/null && state+=" running" || state+=" gone"
    xdpyinfo >/dev/null 2>&1 && state+=", answering" || state+=", not answering"
    echo "$state"
}

# A home folder for a player: makes $PLAYER_HOME = $WORK/$2 (and its runtime
# folder) owned by user $1 (empty: this user).
make_home() {
    local user=$1
    PLAYER_HOME="$WORK/$2"
    mkdir -p "$PLAYER_HOME/runtime"
    chmod 700 "$PLAYER_HOME/runtime"
    [ -z "$user" ] || chown -R "$user:" "$PLAYER_HOME"
}

# Starts `pelgor` as found on the PATH given as $2, as user $1 (empty: this
# user), with $PLAYER_HOME as home and the X11 platform; the working folder is
# not the application folder. Waits for the main window (clicking the splash
# window away); leaves the game's pid in $GAME_PID, its window in $WIN.
start_game() {
    local user=$1 path=$2 as=()
    [ -z "$user" ] || as=(setpriv --reuid="$user" --regid="$(id -gn "$user")" --clear-groups)
    (cd "$PLAYER_HOME" && exec "${as[@]}" env -i PATH="$path:/usr/bin:/bin" HOME="$PLAYER_HOME" \
        XDG_RUNTIME_DIR="$PLAYER_HOME/runtime" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
        SDL_AUDIODRIVER=dummy LANG=C.UTF-8 pelgor >"$WORK/game.log" 2>&1) &
    GAME_PID=$!
    # The splash comes first and closes itself after a few seconds; it is
    # clicked away (the click sent to it alone, so that it cannot land on the
    # main window should the splash close first), then the main window follows.
    local deadline=$((SECONDS + 60)) splash=
    WIN=
    while [ -z "$WIN" ]; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its main window appeared ($(display_state))"
        [ $SECONDS -lt $deadline ] || fail "the main window did not appear ($(display_state))"
        if [ -z "$splash" ]; then
            splash=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | sed -n 1p || true)
            [ -z "$splash" ] || xdotool click --window "$splash" 1 2>/dev/null || true
        fi
        WIN=$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | sed -n 1p || true)
        [ -n "$WIN" ] || sleep 0.1
    done
}

# Quits the game with F9 and waits for it to end; it must end normally.
quit_game() {
    xdotool windowfocus --sync "$WIN" 2>/dev/null || true
    xdotool key F9
    local i
    for i in $(seq 200); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end after F9"
    local status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=
    [ $status -eq 0 ] || fail "the game ended with status $status"
}
