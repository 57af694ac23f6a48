#!/usr/bin/env bash
# Sessions that end from outside: SIGTERM after a finished race (with the help
# open) saves the race and removes the help's temporary folder; SIGHUP and
# SIGINT save too; under a file size limit Quit shows the save error box
# instead of dying; a second copy quitting after the first keeps the first
# one's race; what killed copies left behind goes at the next start; a folder
# whose name is not UTF-8 is still the application folder.
source "$(dirname "$0")/lib.sh"

export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"

# Size 1, clockwise, the first character, silent (GO a second after the click).
write_silent_data() {
    write_data_file "#TRUE#" 1 0 "#FALSE#"
}

# Waits for game $1 to end; it must end with status 0.
wait_end() {
    local pid=$1 what=$2 status=0
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fail "$what: the game did not end"
    wait "$pid" || status=$?
    [ $status -eq 0 ] || fail "$what: the game ended with status $status"
}

entry1() {
    sed -n 4p "$APP/Pelgor.dat" | tr -d '\r' | sed 's/^"HighScore(1):",//'
}

start_display

# --- SIGTERM with the table box and the help open, after a finished race.
write_silent_data
start_game
skip_splash
locate_field
race
press_in "$GOAL" alt+y # try again: the table box follows
press_in "$(find_window "High Score")" Return
sleep 0.3
press_in "$WIN" F1
find_window "Pelgor Help" >/dev/null
[ -n "$(ls -A "$TMPDIR")" ] || fail "the help made no index folder in TMPDIR"
kill -TERM "$GAME_PID"
wait_end "$GAME_PID" SIGTERM
GAME_PID=
time=$(entry1)
awk -v t="$time" 'BEGIN { exit !(t > 0 && t < 60) }' || fail "SIGTERM: the race was not saved: $time"
[ -z "$(ls -A "$TMPDIR")" ] || fail "SIGTERM: left in TMPDIR: $(ls -A "$TMPDIR")"
echo "SIGTERM saved the race: $time"

# --- SIGHUP and SIGINT: a file under the earlier header is written back under
# this program's, so the save has run.
for signal in HUP INT; do
    sed -i 's/Brantic Lumo! Score/Brantic Score/' "$APP/Pelgor.dat"
    start_game
    skip_splash
    kill -"$signal" "$GAME_PID"
    wait_end "$GAME_PID" "SIG$signal"
    GAME_PID=
    head -1 "$APP/Pelgor.dat" | grep -q '^"Brantic Lumo! Score/Config"' ||
        fail "SIG$signal: the file was not saved"
    [ "$(entry1)" = "$time" ] || fail "SIG$signal: the table changed: $(entry1)"
    echo "SIG$signal saved"
done

# --- A file size limit: no writing at all. Quit shows one box naming the data
# file and the race's record, and the game ends normally; the old file stays
# as it was.
before=$(md5sum <"$APP/Pelgor.dat")
(cd "$WORK" && ulimit -f 0 && exec "$APP/pelgor" >"$WORK/game.log" 2>&1) &
track_game $!
wait_main_window
skip_splash
sleep 0.3
press_in "$WIN" F9
box=$(find_window Pelgor)
sleep 0.3
shot size-limit-box
kill -0 "$GAME_PID" 2>/dev/null || fail "file size limit: the game died instead of showing the box"
# One box for both files (test_game reads its text): Return, and the game ends.
press_in "$box" Return
wait_end "$GAME_PID" "file size limit"
GAME_PID=
[ "$(md5sum <"$APP/Pelgor.dat")" = "$before" ] || fail "file size limit: the old file changed"
[ -z "$(ls "$APP" | grep '^Pelgor\.\(dat\|runs\)\.')" ] || fail "file size limit: a copy was left"
echo "file size limit: box shown, old file kept"

# --- Two copies on one file: the first finishes a race and leaves; the
# second, started before that, leaves later and must not drop that race.
write_silent_data
start_game
FIRST=$GAME_PID
FIRST_WIN=$WIN
skip_splash
start_game
SECOND=$GAME_PID
# The second copy's splash comes up over the first window: wait for its main window.
for _ in $(seq 300); do
    skip_splash
    [ "$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name '^Pelgor with Lumo!$' 2>/dev/null | wc -l)" -ge 2 ] ||
    fail "the second copy's window did not appear"
WIN=$FIRST_WIN
xdotool windowraise "$WIN"
sleep 0.3
locate_field
race
press_in "$GOAL" alt+n
wait_end "$FIRST" "first copy"
first_time=$(entry1)
awk -v t="$first_time" 'BEGIN { exit !(t > 0 && t < 60) }' || fail "the first copy saved no race"
kill -TERM "$SECOND"
wait_end "$SECOND" "second copy"
GAME_PID=
[ "$(entry1)" = "$first_time" ] || fail "the second copy dropped the first one's race: $(entry1)"
echo "two copies: the first one's race kept ($first_time)"

# --- Leftovers of killed copies: a cut-short save and a help index folder of
# a process that has ended go at the next start; another program's stay.
sh -c 'exit 0' &
ended=$!
wait $ended
touch "$APP/Pelgor.dat.Ab12Cd"
help_folders="$TMPDIR/pelgor-help-$(id -u)"
mkdir -p -m 700 "$help_folders"
mkdir -p "$help_folders/$ended-Xy12Zz/index" "$TMPDIR/other-program"
start_game
skip_splash
[ ! -e "$APP/Pelgor.dat.Ab12Cd" ] || fail "a cut-short save's copy stayed"
[ ! -e "$help_folders" ] || fail "an ended copy's help folder stayed: $(ls -R "$help_folders")"
[ -d "$TMPDIR/other-program" ] || fail "another program's folder went"
kill -TERM "$GAME_PID"
wait_end "$GAME_PID" cleanup
GAME_PID=
echo "leftovers removed"

# --- An application folder whose name is not valid UTF-8.
odd="$WORK/$(printf 'caf\xe9')"
mkdir "$odd"
cp -r "$APP" "$odd/app"
rm -f "$odd/app/Pelgor.dat"
root_file_before=$([ -e /Pelgor.dat ] && md5sum </Pelgor.dat || echo none)
APP_KEEP=$APP
APP="$odd/app"
start_game
skip_splash
kill -TERM "$GAME_PID"
wait_end "$GAME_PID" "odd folder name"
GAME_PID=
[ -f "$APP/Pelgor.dat" ] || fail "odd folder name: no Pelgor.dat in the application folder"
[ "$([ -e /Pelgor.dat ] && md5sum </Pelgor.dat || echo none)" = "$root_file_before" ] ||
    fail "odd folder name: /Pelgor.dat was written"
APP=$APP_KEEP
echo "odd folder name: saved in the application folder"
