#!/usr/bin/env bash
# The help keys and the About window in the real window.
source "$(dirname "$0")/lib.sh"

start_display
start_game
skip_splash

press_in "$WIN" shift+F1
find_window "Pelgor Help" >/dev/null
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
