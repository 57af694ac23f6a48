#!/usr/bin/env bash
# Where the windows open and how tall the main window is, with or without a
# window manager (PELGOR_WINDOW_MANAGER): the client areas sit at their designed
# places, and the main window's outer height is the bottom of the pad plus
# twice the height of a window with no client area (frame and menu bar).
source "$(dirname "$0")/lib.sh"

start_display
start_game
skip_splash
sleep 0.5

# Frame extents (left, right, top, bottom) that the window manager added; none without one.
extents() {
    local e
    e=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    echo "${e:-0,0,0,0}" | tr ',' ' '
}

check_main_window() {
    local when=$1 x y w h left right top bottom menu expected
    locate_field
    read -r x y w h <<<"$(window_geometry "$WIN")"
    read -r left right top bottom <<<"$(extents "$WIN")"
    menu=$((CLIENT_Y - y))
    # Client area below the menu bar at 90, 1785 twips.
    [ "$CLIENT_X" -eq 6 ] && [ "$CLIENT_Y" -eq 119 ] ||
        fail "$when: the client area is at $CLIENT_X, $CLIENT_Y, expected 6, 119"
    # Outer height = pad bottom (2580 twips, 172 px) + 2 x (frame + menu bar).
    expected=$((172 + 2 * (top + bottom + menu)))
    [ $((h + top + bottom)) -eq "$expected" ] ||
        fail "$when: outer height $((h + top + bottom)) (frame $top+$bottom, menu $menu), expected $expected"
    echo "$when: client at $CLIENT_X,$CLIENT_Y, outer height $((h + top + bottom)), frame $top+$bottom, menu $menu"
}

check_main_window "at start-up"
shot main

# Rotate Size x1 fits the height again: nothing may change.
press_in "$WIN" alt+o
sleep 0.3
xdotool key s
sleep 0.3
xdotool key 1
sleep 0.5
check_main_window "after Rotate Size x1"

# About's client area at 1140, 1515 twips.
press_in "$WIN" alt+g
sleep 0.3
xdotool key Right Right
sleep 0.3
xdotool key a
about=$(find_window "About Pelgor")
sleep 0.5
read -r ax ay aw ah <<<"$(window_geometry "$about")"
shot about
[ "$ax" -eq 76 ] && [ "$ay" -eq 101 ] || fail "About's client area is at $ax, $ay, expected 76, 101"
[ "$aw" -eq 218 ] && [ "$ah" -eq 182 ] || fail "About's client area is $aw x $ah, expected 218 x 182"
echo "geometry OK"
