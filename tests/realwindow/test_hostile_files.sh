#!/usr/bin/env bash
# Special files at each path the game reads or writes: the data file, a cue,
# the music, the splash sound and the help file, each in turn a FIFO, a link to
# another file, a link to a device, a folder, an oversized file and an
# unreadable file. Each time the game must come up, answer the pad and the help
# key, end on SIGTERM, and leave the special file as it was (the data file:
# replaced by a regular one where that is safe, and one it could not read kept
# beside it first, the box at the end saying where) and nothing else behind. The
# game runs as an ordinary user (nobody, when this is root), so that an
# unreadable file really is one.
source "$(dirname "$0")/lib.sh"

export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
chmod 1777 "$TMPDIR"
PLAYER_HOME="$WORK/home"
mkdir -p "$PLAYER_HOME/runtime"
chmod 700 "$PLAYER_HOME/runtime"
as_player=()
if [ "$(id -u)" -eq 0 ]; then
    as_player=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
    chmod 755 "$WORK"
    chown -R nobody: "$PLAYER_HOME"
fi

# A data file of anticlockwise, size 2, character 8, sound on, with a time:
# read, it shows in the saved file; not read, the defaults do.
write_other_data() {
    local empty=('"Date","01-02-2026"' '"Time","03:04:05"')
    printf '%s\r\n' '"Brantic Lumo! Score/Config"' '"Clockwise",#FALSE#' '"MSSize",2' \
        '"HighScore(1):",11.5' "${empty[@]}" '"HighScore(2):",9999' "${empty[@]}" \
        '"HighScore(3):",9999' "${empty[@]}" '"Character Number",8' \
        '"Audio Switch",#TRUE#' >"$1"
}

# Puts a special file of kind $2 at $APP/$1; the file it may stand for is $WORK/other.
make_special() {
    local path="$APP/$1" kind=$2 real="$WORK/other"
    if [ "$1" = Pelgor.dat ]; then
        write_other_data "$real"
    else
        cp "$APP_SOURCE/$1" "$real"
    fi
    rm -rf "$path"
    case $kind in
    fifo) mkfifo "$path" ;;
    link-file) ln -s "$real" "$path" ;;
    link-device) ln -s /dev/zero "$path" ;;
    folder) mkdir "$path" ;;
    oversized) cp "$real" "$path" && truncate -s 1G "$path" ;; # sparse
    unreadable) cp "$real" "$path" && chmod 000 "$path" ;;
    esac
    [ -n "${as_player[*]}" ] && chown -h nobody: "$path"
    KIND_BEFORE=$(stat -c %F "$path")
    INODE_BEFORE=$(stat -c %i "$path")
    SUM_BEFORE=$(md5sum <"$real")
}

start_player_game() {
    (cd "$WORK" && exec "${as_player[@]}" env HOME="$PLAYER_HOME" \
        XDG_RUNTIME_DIR="$PLAYER_HOME/runtime" TMPDIR="$TMPDIR" "$APP/pelgor" \
        >"$WORK/game.log" 2>&1) &
    track_game $!
}

# Waits for the main window; the splash is clicked away unless $1 says to let it play.
wait_main_window() {
    local deadline=$((SECONDS + 30)) splash=
    WIN=
    while [ -z "$WIN" ]; do
        kill -0 "$GAME_PID" 2>/dev/null || fail "$ROW: the game ended before its window appeared"
        [ $SECONDS -lt $deadline ] || fail "$ROW: the main window did not appear"
        if [ "${1:-}" != keep-splash ] && [ -z "$splash" ]; then
            splash=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | sed -n 1p || true)
            [ -z "$splash" ] || xdotool click --window "$splash" 1 2>/dev/null || true
        fi
        WIN=$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | sed -n 1p || true)
        [ -n "$WIN" ] || sleep 0.1
    done
    sleep 0.3
}

# The visible window with one of these titles, or nothing.
visible_window() {
    local name
    for name in "$@"; do
        xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | sed -n 1p && return 0
    done
    return 0
}

# Waits for the game to end (answering a save error box if one comes) and
# checks that it ended normally.
end_game() {
    local box= answered=0 i
    for i in $(seq 200); do
        kill -0 "$GAME_PID" 2>/dev/null || break
        box=$(visible_window Pelgor)
        if [ -n "$box" ] && [ $answered -eq 0 ]; then
            shot "box-$ROW"
            press_in "$box" Return
            answered=1
        fi
        sleep 0.05
    done
    kill -0 "$GAME_PID" 2>/dev/null && fail "$ROW: the game did not end after SIGTERM"
    local status=0
    wait "$GAME_PID" || status=$?
    GAME_PID=
    [ $status -eq 0 ] || fail "$ROW: the game ended with status $status: $(cat "$WORK/game.log")"
    SAVE_BOX=$answered
}

check_row() {
    local file=$1 kind=$2 path="$APP/$1" data="$APP/Pelgor.dat"
    [ "$(md5sum <"$WORK/other")" = "$SUM_BEFORE" ] || fail "$ROW: the linked file was written"
    if [ "$file" = Pelgor.dat ]; then
        case $kind in
        fifo | folder)
            [ "$(stat -c %F "$path")" = "$KIND_BEFORE" ] || fail "$ROW: replaced"
            [ "$SAVE_BOX" = 1 ] || fail "$ROW: no box said the file could not be saved"
            return
            ;;
        oversized | unreadable)
            # Not read: the very file is kept beside it before the save.
            local kept
            kept=$(ls -A "$APP" | grep '^Pelgor\.dat\.unread-' || true)
            [ "$(echo "$kept" | grep -c .)" = 1 ] || fail "$ROW: not one copy kept: $(ls -A "$APP")"
            [ "$(stat -c %i "$APP/$kept")" = "$INODE_BEFORE" ] ||
                fail "$ROW: $kept is not the file that stood there"
            [ "$SAVE_BOX" = 1 ] || fail "$ROW: no box said where the copy is"
            ;;
        esac
        [ -f "$data" ] && [ ! -L "$data" ] || fail "$ROW: no regular data file saved"
        local want='"Clockwise",#TRUE#'
        [ "$kind" = link-file ] && want='"Clockwise",#FALSE#' # read through the link
        sed -n 2p "$data" | tr -d '\r' | grep -qx "$want" ||
            fail "$ROW: line 2 is not $want: $(head -c 200 "$data")"
    else
        [ "$(stat -c %F "$path")" = "$KIND_BEFORE" ] || fail "$ROW: $file was replaced"
        [ -f "$data" ] || fail "$ROW: the data file was not saved"
        [ "$SAVE_BOX" = 0 ] || fail "$ROW: an error box came up"
    fi
    [ -z "$(ls -A "$APP" | grep '^Pelgor\.dat\.' | grep -v '^Pelgor\.dat\.unread-')" ] ||
        fail "$ROW: a save copy was left: $(ls "$APP")"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "$ROW: left in the temporary folder: $(ls -A "$TMPDIR")"
}

start_display
# HOSTILE_FILES and HOSTILE_KINDS pick a part of the table.
for file in ${HOSTILE_FILES:-Pelgor.dat Pelgor1.wav Pelgor.mid tamsel.wav Pelgor.hlp}; do
    for kind in ${HOSTILE_KINDS:-fifo link-file link-device folder oversized unreadable}; do
        ROW="$file as $kind"
        rm -rf "$APP"
        cp -r "$APP_SOURCE" "$APP"
        rm -f "$APP/Pelgor.dat"
        [ -n "${as_player[*]}" ] && chown -R nobody: "$APP"
        make_special "$file" "$kind"

        start_player_game
        if [ "$file" = tamsel.wav ]; then
            wait_main_window keep-splash
        else
            wait_main_window
        fi
        # The pad answers (the READY cue is opened) ...
        locate_field
        if [ "$kind" = link-file ] && [ "$file" = Pelgor.dat ]; then
            xdotool mousemove $(at 870 1830) click 1 # size 2, read through the link
        else
            xdotool mousemove $(centre 0) click 1
        fi
        wait_caption "Pelgor READY!" 10
        # ... and so does the help key, with the help window or a box saying
        # the help file cannot be opened.
        press_in "$WIN" F1
        for _ in $(seq 100); do
            help=$(visible_window "Pelgor Help" Pelgor)
            [ -n "$help" ] && break
            sleep 0.05
        done
        [ -n "$help" ] || fail "$ROW: F1 brought neither the help nor a box"
        # A link to the help file, or one grown past its end (the database is
        # read page by page, never whole), opens the help.
        if [ "$file" = Pelgor.hlp ] && [ "$kind" != link-file ] && [ "$kind" != oversized ]; then
            [ "$(xdotool getwindowname "$help")" = Pelgor ] || fail "$ROW: the help opened"
            press_in "$help" Return
        fi

        kill -TERM "$GAME_PID"
        end_game
        check_row "$file" "$kind"
        echo "OK: $ROW"
    done
done
