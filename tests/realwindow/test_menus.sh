#!/usr/bin/env bash
# The help keys and the About window in the real window. The game maps Qt Help
# and Qt Sql (through the help window's module) only once help is asked for.
source "$(dirname "$0")/lib.sh"

# The game's mapped libraries of Qt Help and Qt Sql, and the help's module.
help_libraries() {
    { grep -oE '[^/ ]*(libQt6Help|libQt6Sql|libpelgor_help)[^/ ]*$' "/proc/$GAME_PID/maps" || true; } |
        sort -u
}

start_display
start_game
skip_splash

loaded=$(help_libraries)
[ -z "$loaded" ] || fail "the game mapped before any help was asked for: $loaded"
press_in "$WIN" shift+F1
find_window "Pelgor Help" >/dev/null
loaded=$(help_libraries)
for library in libQt6Help libQt6Sql libpelgor_help.so; do
    grep -q "^$library" <<<"$loaded" || fail "the open help did not map $library: $loaded"
done
shot help-finder
press_in "$WIN" F1
find_window "Pelgor Help" >/dev/null
shot help-contents
echo "help OK"

# The About window through the menu: Game, then two menus to the right, then About.
press_in "$WIN" alt+g
sleep 0.3
xdotool key Right Right
sleep 0.3
xdotool key a
about=$(find_window "About Pelgor")
shot about
read -r ax ay _ _ <<<"$(window_geometry "$about")"
# The Ok button, at 1200, 2280 twips and 855 x 375 in size.
xdotool mousemove $((ax + (1200 + 427) / 15)) $((ay + (2280 + 187) / 15)) click 1
for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name '^About Pelgor$' 2>/dev/null | sed -n 1p)" ] && break
    sleep 0.05
done
[ -z "$(xdotool search --onlyvisible --name '^About Pelgor$' 2>/dev/null | sed -n 1p)" ] ||
    fail "Ok did not close the About window"
echo "about OK"
