#!/usr/bin/env bash
# The main window as a player first sees it: field, track, markers, runner, pad.
source "$(dirname "$0")/lib.sh"

start_display
start_game
skip_splash
locate_field
shot window

expect_pixel() { # name, x twips, y twips, colour
    local got
    got=$(pixel window $(at "$2" "$3"))
    [ "$got" = "$4" ] || fail "$1 at ($2, $3) twips is $got, expected $4"
}

# Colours present in a rectangle given in twips.
colours_in() { # left top width height
    local x y
    read -r x y <<<"$(at "$1" "$2")"
    convert "$WORK/window.png" -crop "$(($3 / 15))x$(($4 / 15))+$x+$y" +repage -unique-colors txt:- |
        grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

expect_pixel "the field" 4000 400 00FF00
expect_pixel "the field's border" 4000 120 000000
expect_pixel "the track strip" 4000 850 C04000
expect_pixel "the start marker" 787 787 FFFFFF
expect_pixel "the goal marker" 8827 787 FFFFFF
expect_pixel "the window" 4000 1200 FFFFFF

runner=$(colours_in 240 255 480 465)
[ "$(echo "$runner" | grep -vc '^00FF00$')" -ge 2 ] || fail "no runner on the field: $runner"

for q in "120 1080" "870 1080" "870 1830" "120 1830"; do
    read -r left top <<<"$q"
    arrows=$(colours_in "$left" "$top" 750 750)
    echo "$arrows" | grep -q -e '^FF0000$' -e '^00BF00$' -e '^0000FF$' ||
        fail "the quadrant at ($left, $top) shows no arrow: $arrows"
    echo "$arrows" | grep -q '^FFFFFF$' || fail "the quadrant at ($left, $top) has no white ground"
done

[ "$(caption)" = "Pelgor with Lumo!" ] || fail "caption is '$(caption)'"
echo "window OK"
