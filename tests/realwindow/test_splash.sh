#!/usr/bin/env bash
# The splash on a real screen: it covers the screen in the ramp's colours only
# (black, the blues, the pale yellows, white), shows the logo at its designed
# size pixel for pixel in the middle of the screen, and a click on the logo
# closes it at once.
source "$(dirname "$0")/lib.sh"
LOGO="$(dirname "$0")/../../assets/pictures/logo.png"

start_display
(cd "$WORK" && exec "$APP/pelgor" >"$WORK/game.log" 2>&1) &
track_game $!
SPLASH=$(find_window Tamsel)

read -r _ _ width height <<<"$(window_geometry "$SPLASH")"
[ "$width" = 1024 ] && [ "$height" = 768 ] || fail "the splash is ${width}x$height, not the screen"

# The ramp's colours as the screen shows them (RRGGBB): black, the blues
# from 0x10 up to 0x80, the pale yellows from 0xFFFF8F up to 0xFFFFEF, white.
ramp="000000"
for step in 1 2 3 4 5 6 7 8; do ramp+=" 0000$(printf %02X $((step * 16)))"; done
for step in 9 10 11 12 13 14 15; do ramp+=" FFFF$(printf %02X $((step * 16 - 1)))"; done
ramp+=" FFFFFF"

# The logo's place at its designed size, 320 x 138, in the middle.
left=$(((1024 - 320) / 2))
top=$(((768 - 138) / 2))
seen=
logo_shown=
for _ in $(seq 100); do
    shot splash
    corner=$(pixel splash 3 3)
    [[ " $ramp " == *" $corner "* ]] || fail "the splash showed $corner, not a colour of its ramp"
    [[ " $seen " == *" $corner "* ]] || seen+=" $corner"
    convert "$WORK/splash.png" -crop "320x138+$left+$top" +repage "$WORK/logo-shown.png"
    if [ "$(compare -metric AE "$WORK/logo-shown.png" "$LOGO" null: 2>&1)" = 0 ]; then
        logo_shown=1
        break
    fi
    sleep 0.05
done
[ -n "$logo_shown" ] || fail "the logo never showed at its designed size in the middle"
[ "$(pixel splash 3 3)" = FFFFFF ] || fail "the splash was not white behind the logo"
[ "$(echo $seen | wc -w)" -ge 3 ] || fail "the ramp showed only$seen"

# A click on the logo closes the splash, and the main window comes.
xdotool mousemove $((left + 160)) $((top + 69)) click 1
WIN=$(find_window 'Pelgor with Lumo!')
xdotool search --onlyvisible --name '^Tamsel$' >/dev/null 2>&1 && fail "the splash stayed after a click on the logo"
echo "PASS: the ramp showed$seen; the logo showed whole; a click on it closed the splash"
