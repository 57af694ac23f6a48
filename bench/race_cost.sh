#!/usr/bin/env bash
# What a race costs the processors beside what showing it needs: the same 100
# pointer motions, 1 ms apart (a 1000 Hz mouse), over the game's pad in a
# running race and over a plain Qt window that moves a label and changes a
# text on every motion (bare_motion). Prints, as the median of RUNS runs
# (default 7), the processor time of all the program's threads and of the X
# server from the first motion to 100 ms after the last, and the game's own
# time over as long a stretch of its running race with no motion at all (its
# clock's ticks). Then the game's time over the motions thread by thread (by
# the threads' names: the window's thread, SDL's mixing thread, the music's
# decoder, a sound server's client thread...), and the sound server's own.
# SOUND=off (default), dummy (SDL's dummy output, sound on) or pulseaudio (a
# PulseAudio server with a null sink, sound on).
# Figures only; nothing passes or fails on them.
#
#   bench/race_cost.sh APP_FOLDER BARE_MOTION
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BARE=${2:?usage: $0 APP_FOLDER BARE_MOTION}
RUNS=${RUNS:-7}
SOUND=${SOUND:-off}
source "$here/../tests/realwindow/lib.sh" "$1"
source "$here/figures.sh"
if [ "$SOUND" = pulseaudio ]; then
    source "$here/../tests/sound/soundserver.sh"
    trap 'cleanup; stop_sound_server' EXIT
    start_sound_server pulseaudio
    unset SDL_AUDIODRIVER
fi

# Processor time so far of every thread of a process, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }
# Each thread of a process: its id, its processor time so far in nanoseconds
# and its name.
thread_ns() {
    local task ns _
    for task in /proc/"$1"/task/*; do
        read -r ns _ <"$task/schedstat" 2>/dev/null || continue
        printf '%s %s %s\n' "${task##*/}" "$ns" "$(tr ' ' _ <"$task/comm")"
    done
}
# The processor time each thread name took between two thread_ns listings
# (files), in ms; a thread begun meanwhile counts from nothing.
thread_split() { # before after
    awk 'NR == FNR { t[$1] = $2; next }
         { s[$3] += ($2 - ($1 in t ? t[$1] : 0)) / 1e6 }
         END { for (n in s) printf "%s %.2f\n", n, s[n] }' "$1" "$2"
}
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }

# The 100 motions over the four quadrant centres in turn, from the client
# origin in CLIENT_X and CLIENT_Y.
motions() {
    local args=() i
    for ((i = 1; i <= 100; i++)); do args+=(mousemove $(centre $((i % 4))) sleep 0.001); done
    xdotool "${args[@]}"
}

# The sound server's process, when there is one.
server_pid() { [ -n "${SOUND_DIR:-}" ] && cat "$SOUND_DIR/pulseaudio.pid" 2>/dev/null || true; }

# Measures the motions over a process; prints "program_ms xserver_ms wall_ms
# server_ms" and leaves the program's split by thread in $WORK/split.
measured_motions() { # pid
    local p0 x0 t0 p1 x1 t1 s0=0 s1=0 server
    server=$(server_pid)
    thread_ns "$1" >"$WORK/threads.before"
    [ -n "$server" ] && s0=$(cpu_ns "$server")
    p0=$(cpu_ns "$1") x0=$(cpu_ns "$XVFB_PID") t0=$(date +%s%N)
    motions
    sleep 0.1
    p1=$(cpu_ns "$1") x1=$(cpu_ns "$XVFB_PID") t1=$(date +%s%N)
    [ -n "$server" ] && s1=$(cpu_ns "$server")
    thread_ns "$1" >"$WORK/threads.after"
    thread_split "$WORK/threads.before" "$WORK/threads.after" >"$WORK/split"
    echo "$(ms "$p0" "$p1") $(ms "$x0" "$x1") $(ms "$t0" "$t1") $(ms "$s0" "$s1")"
}

start_display

# The bare window, its client origin found as the game's is.
"$BARE" >"$WORK/bare.log" 2>&1 &
BARE_PID=$!
GAME_PIDS+=("$BARE_PID")
BARE_WIN=$(find_window "Bare motion")
read -r BARE_X BARE_Y _ _ <<<"$(window_geometry "$BARE_WIN")"

case $SOUND in
off) write_data_file "#TRUE#" 1 0 "#FALSE#" ;;
*) write_data_file "#TRUE#" 1 0 "#TRUE#" ;;
esac
start_game
skip_splash
locate_field
GAME_X=$CLIENT_X GAME_Y=$CLIENT_Y

bare=() bare_x=() game=() game_x=() quiet=() server=()
: >"$WORK/splits"
for run in $(seq 0 "$RUNS"); do
    CLIENT_X=$BARE_X CLIENT_Y=$BARE_Y
    xdotool mousemove $(centre 0)
    sleep 0.3
    read -r p x _ <<<"$(measured_motions "$BARE_PID")"
    [ "$run" -gt 0 ] && bare+=("$p") bare_x+=("$x")

    CLIENT_X=$GAME_X CLIENT_Y=$GAME_Y
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 20
    sleep 0.3
    read -r p x wall sv <<<"$(measured_motions "$GAME_PID")"
    [ "$run" -gt 0 ] && game+=("$p") game_x+=("$x") server+=("$sv") && cat "$WORK/split" >>"$WORK/splits"
    # As long again with the race running and the pointer still.
    p0=$(cpu_ns "$GAME_PID")
    sleep "$(awk -v w="$wall" 'BEGIN { printf "%.3f", w / 1000 }')"
    [ "$run" -gt 0 ] && quiet+=("$(ms "$p0" "$(cpu_ns "$GAME_PID")")")
    press_in "$WIN" F2
    sleep 0.3
done

b=$(printf '%s\n' "${bare[@]}" | median) bx=$(printf '%s\n' "${bare_x[@]}" | median)
g=$(printf '%s\n' "${game[@]}" | median) gx=$(printf '%s\n' "${game_x[@]}" | median)
q=$(printf '%s\n' "${quiet[@]}" | median)
printf '100 motions 1 ms apart, sound %s, median of %d runs (processor time, ms):\n' "$SOUND" "$RUNS"
printf '  %-34s %6.1f   X server %6.1f            runs: %s\n' "bare widget" "$b" "$bx" "${bare[*]}"
printf '  %-34s %6.1f   X server %6.1f            runs: %s\n' "game" "$g" "$gx" "${game[*]}"
printf '  %-34s %6sx  X server %6sx\n' "game / bare widget" "$(ratio "$g" "$b")" "$(ratio "$gx" "$bx")"
printf '  %-34s %6.1f                              runs: %s\n' "game, as long with no motion" "$q" "${quiet[*]}"
printf '  the game over the motions by thread (median; a thread missing from a run counts 0):\n'
for name in $(awk '{ print $1 }' "$WORK/splits" | sort -u); do
    times=$(awk -v n="$name" '$1 == n { print $2 }' "$WORK/splits")
    missing=$((RUNS - $(wc -l <<<"$times")))
    printf '    %-32s %6.2f   runs: %s\n' "$name" \
        "$({ echo "$times"; for ((i = 0; i < missing; i++)); do echo 0; done; } | median)" "$(echo $times)"
done
if [ "$SOUND" = pulseaudio ]; then
    printf '  %-34s %6.1f                              runs: %s\n' "the PulseAudio server, over the motions" \
        "$(printf '%s\n' "${server[@]}" | median)" "${server[*]}"
fi
