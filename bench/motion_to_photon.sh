#!/usr/bin/env bash
# Motion to photon: how long after a pointer motion the window's pixels have
# changed where it shows the motion, on a private Xvfb. In a running race
# (sound off), each motion enters the next quadrant of the pad and is timed
# until the runner's row or the distance read-out shows it; the same over a
# plain Qt window that moves a label and changes a text on every motion
# (bare_motion), the yardstick. Motions are GAP ms apart (default 30); a race
# takes PER of them (default 40, under the 100 metres of a race) and ROUNDS
# races are run (default 5). Prints the median, the 90th percentile and the
# maximum in ms, the game's against the yardstick's, and the motions that
# changed nothing within a second.
# Figures only; nothing passes or fails on them.
#
#   bench/motion_to_photon.sh APP_FOLDER BARE_MOTION MOTION_TO_PHOTON
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BARE=${2:?usage: $0 APP_FOLDER BARE_MOTION MOTION_TO_PHOTON}
PROBE=${3:?usage: $0 APP_FOLDER BARE_MOTION MOTION_TO_PHOTON}
ROUNDS=${ROUNDS:-5}
PER=${PER:-40}
GAP=${GAP:-30}
source "$here/../tests/realwindow/lib.sh" "$1"
source "$here/figures.sh"
case "$ROUNDS$PER$GAP" in *[!0-9]*) fail "ROUNDS, PER and GAP are whole numbers" ;; esac
[ "$ROUNDS" -ge 1 ] && [ "$PER" -ge 1 ] && [ "$PER" -le 90 ] || fail "ROUNDS is at least 1 and PER from 1 to 90"

# "median p90 max missed count" of a file of the probe's lines.
summary() {
    grep -v missed "$1" | sort -g | awk -v missed="$(grep -c missed "$1" || true)" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { printf "nan nan nan %d 0\n", missed; exit }
            p = int(0.9 * NR); if (p < 0.9 * NR) p++
            printf "%.2f %.2f %.2f %d %d\n", v[int((NR + 1) / 2)], v[p], v[NR], missed, NR + missed
        }'
}

start_display

# The yardstick: its moving label's row and its text, the pointer going to
# and fro over it.
"$BARE" >"$WORK/bare.log" 2>&1 &
BARE_PID=$!
GAME_PIDS+=("$BARE_PID")
BARE_WIN=$(find_window "Bare motion")
read -r bx by _ _ <<<"$(window_geometry "$BARE_WIN")"
sleep 0.3
: >"$WORK/bare"
for _ in $(seq "$ROUNDS"); do
    "$PROBE" --window "$BARE_WIN" --watch 0,16,630,32 --watch 544,72,81,25 \
        --point $((bx + 200)),$((by + 150)) --point $((bx + 400)),$((by + 150)) \
        --count "$PER" --gap "$GAP" >>"$WORK/bare"
done

# The game: the runner's row across the field and the distance read-out, in
# the window's coordinates; the pointer enters the quadrants in turn.
write_data_file "#TRUE#" 1 0 "#FALSE#"
start_game
skip_splash
locate_field
read -r wx wy _ _ <<<"$(window_geometry "$WIN")"
window_rect() { # left top width height, in twips from the client origin
    echo "$((CLIENT_X + $1 / 15 - wx)),$((CLIENT_Y + $2 / 15 - wy)),$(($3 / 15)),$(($4 / 15))"
}
points=()
for q in 1 2 3 0; do
    read -r x y <<<"$(centre $q)"
    points+=(--point "$x,$y")
done
: >"$WORK/game"
for _ in $(seq "$ROUNDS"); do
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 20
    sleep 0.3
    # The first motion after GO only anchors the count: it is not timed.
    "$PROBE" --window "$WIN" --watch "$(window_rect 135 280 9225 420)" \
        --watch "$(window_rect 8160 1080 1215 375)" "${points[@]}" \
        --count "$PER" --gap "$GAP" --warmup 1 >>"$WORK/game"
    press_in "$WIN" F2
    sleep 0.3
done
shot last

read -r bm bp bx bmiss bn <<<"$(summary "$WORK/bare")"
read -r gm gp gx gmiss gn <<<"$(summary "$WORK/game")"
printf 'Motion to pixels changed, %d motions %d ms apart (ms):\n' "$gn" "$GAP"
printf '  %-22s median %7s   p90 %7s   max %7s   changed nothing: %d of %d\n' \
    "bare widget" "$bm" "$bp" "$bx" "$bmiss" "$bn"
printf '  %-22s median %7s   p90 %7s   max %7s   changed nothing: %d of %d\n' \
    "game, in a race" "$gm" "$gp" "$gx" "$gmiss" "$gn"
printf '  %-22s median %6sx   p90 %6sx   max %6sx\n' "game / bare widget" \
    "$(ratio "$gm" "$bm")" "$(ratio "$gp" "$bp")" "$(ratio "$gx" "$bx")"
