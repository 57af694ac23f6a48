#!/usr/bin/env bash
# The copied table can still be pasted after the game has ended: a clipboard
# manager, as desktops run one, is handed the text when the game quits.
source "$(dirname "$0")/lib.sh"

# A table with two entries, so that the clipboard items are shown.
entry() { printf '"HighScore(%s):",%s\r\n"Date","01-02-2026"\r\n"Time","03:04:05"\r\n' "$@"; }
{
    printf '"Brantic Lumo! Score/Config"\r\n"Clockwise",#TRUE#\r\n"MSSize",1\r\n'
    entry 1 12.34
    entry 2 13.5
    entry 3 9999
    printf '"Character Number",0\r\n"Audio Switch",#FALSE#\r\n'
} >"$APP/Pelgor.dat"

start_display
manager_log="$WORK/manager.log"
"${PELGOR_CLIPBOARD_MANAGER:?}" >"$manager_log" 2>&1 &
MANAGER_PID=$!
trap 'kill "$MANAGER_PID" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
    grep -q ready "$manager_log" && break
    sleep 0.05
done
grep -q ready "$manager_log" || fail "the clipboard manager did not start"

start_game
skip_splash
press_in "$WIN" alt+g
sleep 0.3
xdotool key c
box=$(find_window "Pelgor")
press_in "$box" Return
expected="(1): 12.34 (2): 13.5"
[ "$(xclip -o -selection clipboard)" = "$expected" ] || fail "the table was not copied"

# Quit (F9) ends the game at once.
press_in "$WIN" F9
for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end on Quit"
GAME_PID=

pasted=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
[ "$pasted" = "$expected" ] ||
    fail "after the game ended the clipboard holds '$pasted', expected '$expected' ($(cat "$manager_log"))"
echo "clipboard kept after the end: $pasted"
