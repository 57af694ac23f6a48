#!/usr/bin/env bash
# Runs every benchmark and prints its figures; nothing here passes or fails on
# a timing. Each time is also given as a ratio to a yardstick measured in the
# same run (a plain Qt window for start-up and memory, the 20 ms period for the
# race clock).
#
#   bench/run.sh [BUILD_DIR]      (default: build-bench beside this folder)
#
# Builds what it needs into BUILD_DIR first (Release, one job at low priority;
# JOBS=n for more). Needs Xvfb, xdotool and ImageMagick, installed like the
# tests' packages when missing. RUNS=n sets the start-up runs (default 7);
# ONLY=startup stops after the start-up's figures.
# The figures are also written to BUILD_DIR/bench-results.txt.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
runs=${RUNS:-7}

source "$root/scripts/setup.sh"
pelgor_install "${PELGOR_PACKAGES[@]}" "${PELGOR_TEST_PACKAGES[@]}"
# The soundfonts the music is measured with besides TimGM6mb: FluidR3_GM
# (148 MB) and MuseScore General Lite (sf3, compressed samples). Installing
# them may switch the system's default soundfont; the game is pointed at each
# by PELGOR_SOUNDFONT below, whatever the default.
pelgor_install fluid-soundfont-gm musescore-general-soundfont-small

# --- Build.
if [ ! -f "$build/build.ninja" ]; then
    nice -n 10 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF -DPELGOR_BENCHMARKS=ON >/dev/null
fi
nice -n 10 cmake --build "$build" -j "${JOBS:-1}" --target pelgor pelgor-music pelgor_sounds pelgor_music \
    baseline_window bare_motion startup_probe bench_race_clock bench_input bench_player sound_onsets \
    test_wayland_input test_touch_compositor quit_probe motion_to_photon >/dev/null
for program in app/pelgor app/pelgor-music bench/{baseline_window,bare_motion,startup_probe,bench_race_clock,bench_input,bench_player,quit_probe,motion_to_photon}; do
    [ -x "$build/$program" ] || { echo "error: $build/$program was not built" >&2; exit 1; }
done

results="$build/bench-results.txt"
exec > >(tee "$results") 2>&1

# A private display and a private copy of the application folder (lib.sh).
source "$root/tests/realwindow/lib.sh" "$build/app"
start_display
PROBE="$build/bench/startup_probe"
BASELINE="$build/bench/baseline_window"
export QT_LOGGING_RULES="*.debug=false;qt.qpa.*=false"
# The rendered music goes into a cache of this run's own (cold at first); the
# benchmark programs outside the application folder use its renderer.
export XDG_CACHE_HOME="$WORK/cache"
export PELGOR_MUSIC_RENDERER="$APP/pelgor-music"

source "$here/figures.sh"
field_of() { sed -n "s/^mapped \\([0-9.]*\\) $1\$/\\1/p" | head -1; }

# CPU time used so far by a process, in clock ticks (utime + stime).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
kib() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

# Prints "cpu_percent wakeups_per_second" for a process over a number of seconds.
cpu_over() {
    local pid=$1 seconds=$2 t0 s0 t1 s1 start end
    t0=$(cpu_ticks "$pid")
    s0=$(switches "$pid")
    start=$(date +%s%N)
    sleep "$seconds"
    t1=$(cpu_ticks "$pid")
    s1=$(switches "$pid")
    end=$(date +%s%N)
    awk -v dt=$((t1 - t0)) -v ds=$((s1 - s0)) -v ns=$((end - start)) -v hz="$hz" \
        'BEGIN { s = ns / 1e9; printf "%.2f %.0f", 100 * dt / hz / s, ds / s }'
}

# Starts the game through the probe (splash clicked away) and leaves its id in
# GAME_PID and the main window's in WIN.
start_measured_game() {
    local out
    out=$(cd "$WORK" && "$PROBE" --keep --click Tamsel --timeout 30 --log "$WORK/game.log" \
        "Pelgor with Lumo!" -- "$APP/pelgor")
    GAME_PID=$(echo "$out" | sed -n 's/^pid //p')
    WIN=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pelgor with Lumo!$' | sed -n 1p)
    sleep 0.5
}

# Ends the game (not a child of this shell) and waits until it is gone.
stop_game() {
    kill "$GAME_PID" 2>/dev/null || true
    for _ in $(seq 100); do
        [ -d "/proc/$GAME_PID" ] && [ "$(awk '{ print $3 }' "/proc/$GAME_PID/stat" 2>/dev/null)" != Z ] ||
            break
        sleep 0.02
    done
    GAME_PID=
}

silent_data_file() {
    write_data_file "#TRUE#" 1 0 "#FALSE#"
}

echo "Pelgor benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "build: $build"
echo

# --- Start-up.
# The splash is clicked by xdotool as soon as it is mapped; the click takes the
# tool some milliseconds, so besides exec -> main window the figures give the
# program's own share: exec -> splash mapped plus splash unmapped -> main mapped.
# The main window is made while the splash shows; a splash closed at once
# leaves that to be done before the window shows: the longest stall of the
# window's thread in these runs (PELGOR_STALL_LOG, see the soundfont races)
# shows how it is spread.
# The music is rendered into the cache first, by one run of the game left to
# finish it: every start-up run would otherwise start a render of its own,
# which outlives the run it was started by and loads the processors under the
# runs that follow.
out=$(cd "$WORK" && "$PROBE" --keep --click Tamsel --timeout 30 "Pelgor with Lumo!" -- "$APP/pelgor")
GAME_PID=$(echo "$out" | sed -n 's/^pid //p')
for _ in $(seq 600); do
    [ -n "$(ls "$XDG_CACHE_HOME"/Pelgor/music-*.ogg 2>/dev/null)" ] && break
    sleep 0.1
done
stop_game

echo "== Start-up: exec to window mapped (Xvfb, median of $runs runs after one warm-up)"
unmapped_of() { sed -n "s/^unmapped \\([0-9.]*\\) $1\$/\\1/p" | head -1; }
base_times=() splash_times=() main_times=() own_times=() silent_own_times=()
startup_stalls=()
startup_run() { # prints "splash main own" for one run of the game
    local out s u m
    out=$(cd "$WORK" && PELGOR_STALL_LOG="$WORK/startup-stall.txt" \
        "$PROBE" --click Tamsel --timeout 30 "Pelgor with Lumo!" -- "$APP/pelgor")
    s=$(echo "$out" | field_of Tamsel)
    u=$(echo "$out" | unmapped_of Tamsel)
    m=$(echo "$out" | field_of "Pelgor with Lumo!")
    awk -v s="$s" -v u="$u" -v m="$m" 'BEGIN { printf "%.1f %.1f %.1f", s, m, s + m - u }'
}
for run in $(seq 0 "$runs"); do
    rm -f "$APP/Pelgor.dat"
    b=$("$PROBE" --timeout 30 Baseline -- "$BASELINE" | field_of Baseline)
    rm -f "$WORK/startup-stall.txt"
    read -r s m o <<<"$(startup_run)"
    [ "$run" -gt 0 ] && startup_stalls+=("$(awk '$2 > s { s = $2 } END { printf "%.0f", s }' \
        "$WORK/startup-stall.txt" 2>/dev/null || echo 0)")
    silent_data_file
    read -r _ _ q <<<"$(startup_run)"
    rm -f "$APP/Pelgor.dat"
    [ "$run" -eq 0 ] && continue # warm-up
    base_times+=("$b") splash_times+=("$s") main_times+=("$m") own_times+=("$o")
    silent_own_times+=("$q")
done
base=$(printf '%s\n' "${base_times[@]}" | median)
row() { # label, runs...
    local label=$1 value
    shift
    value=$(printf '%s\n' "$@" | median)
    printf '  %-44s %7.1f ms  %5sx baseline   runs: %s\n' "$label" "$value" "$(ratio "$value" "$base")" "$*"
}
printf '  %-44s %7.1f ms                   runs: %s\n' "baseline window (630x210)" "$base" "${base_times[*]}"
row "splash mapped" "${splash_times[@]}"
row "main window (splash clicked when mapped)" "${main_times[@]}"
row "own start-up: splash + close -> main window" "${own_times[@]}"
row "own start-up, sound off in Pelgor.dat" "${silent_own_times[@]}"
printf '  %-44s %7s ms (0: none over 20 ms)    runs: %s\n' "longest stall, splash clicked when mapped" \
    "$(printf '%s\n' "${startup_stalls[@]}" | sort -n | tail -1)" "${startup_stalls[*]}"
echo "  goal: within 1.3x baseline"
echo
[ "${ONLY:-}" = startup ] && exit 0

# --- Peak memory, idle CPU and CPU during a race.
echo "== Memory and CPU (VmHWM and utime+stime from /proc)"
out=$("$PROBE" --keep --timeout 30 Baseline -- "$BASELINE")
base_pid=$(echo "$out" | sed -n 's/^pid //p')
sleep 1
read -r base_idle base_wake <<<"$(cpu_over "$base_pid" 10)"
base_hwm=$(kib "$base_pid" VmHWM)
kill "$base_pid"
printf '  baseline window: peak RSS %6d KiB; idle CPU %s %% (%s wake-ups/s over 10 s)\n' \
    "$base_hwm" "$base_idle" "$base_wake"

# From GO: 1 anchoring move and 100 entries round the pad; should a motion
# event have been lost, on round the pad until the finish. Prints how many
# entries beyond the 101 sent the finish took.
run_to_goal() {
    local args=() i
    for ((i = 1; i <= 101; i++)); do args+=(mousemove $(centre $((i % 4))) sleep 0.002); done
    xdotool "${args[@]}"
    for ((i = 102; i <= 400; i++)); do
        [ -n "$(xdotool search --onlyvisible --name '^Goal !$' 2>/dev/null | sed -n 1p)" ] && break
        xdotool mousemove $(centre $((i % 4)))
        sleep 0.02
    done
    echo $((i - 102))
}

# One full race: click, the start sequence, 1 anchoring move and 100 entries.
race_once() { # label
    local label=$1 idle wake run_cpu run_wake hwm rss
    start_measured_game
    locate_field
    read -r idle wake <<<"$(cpu_over "$GAME_PID" 10)"
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 20
    read -r run_cpu run_wake <<<"$(cpu_over "$GAME_PID" 5)"
    local extra
    extra=$(run_to_goal)
    [ "$extra" -eq 0 ] || echo "  ($label: $extra more entries needed after the 101 sent)"
    find_window "Goal !" >/dev/null
    sleep 0.3
    hwm=$(kib "$GAME_PID" VmHWM)
    rss=$(kib "$GAME_PID" VmRSS)
    printf '  %-15s peak RSS %6d KiB (%sx baseline), RSS at the finish %d KiB\n' \
        "$label:" "$hwm" "$(ratio "$hwm" "$base_hwm")" "$rss"
    printf '  %-15s idle CPU at the main window %s %% (%s wake-ups/s over 10 s)\n' "" "$idle" "$wake"
    printf '  %-15s CPU during a running race   %s %% (%s wake-ups/s over 5 s)\n' "" "$run_cpu" "$run_wake"
    stop_game
}
rm -f "$APP/Pelgor.dat"
race_once "sound on"
silent_data_file
race_once "sound off"
rm -f "$APP/Pelgor.dat"
echo "  goals: peak RSS within 1.5x baseline; idle CPU under 0.5 %"
echo

# --- The music with each soundfont.
# For each soundfont, twice: with an empty cache (the tune is rendered while
# the game starts) and with the render kept from the first run. The splash is
# clicked 0.3 s after it is mapped, as a quick player would, and the race
# starts the moment the main window appears. "music ready" is the time from the main
# window being mapped to the rendered file being complete in the cache (0 when
# it was there already); GO comes about 2.3 s after the click (the READY and
# SET cues). The longest stall is the longest time the window's thread went
# without running its event loop, from the splash to the end of the race
# (PELGOR_STALL_LOG, a 5 ms timer in the game), with the processor time the
# thread used in it: a stall the thread spent waiting for a processor on a
# busy machine shows a small share.
echo "== Music by soundfont: a race begun as soon as the main window appears"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
soundfont_race() { # label, soundfont, cache folder
    local label=$1 font=$2 cache=$3 t0 ready=-1 stall hwm i file
    export PELGOR_SOUNDFONT="$font" XDG_CACHE_HOME="$cache" PELGOR_STALL_LOG="$WORK/stall.txt"
    rm -f "$WORK/stall.txt"
    local out
    out=$(cd "$WORK" && "$PROBE" --keep --click Tamsel --click-after 0.3 --timeout 30 \
        "Pelgor with Lumo!" -- "$APP/pelgor")
    t0=$(now_ms)
    GAME_PID=$(echo "$out" | sed -n 's/^pid //p')
    WIN=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pelgor with Lumo!$' | sed -n 1p)
    [ -n "$(ls "$cache"/Pelgor/music-*.ogg 2>/dev/null)" ] && ready=0
    locate_field
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 20
    local go=$(($(now_ms) - t0))
    run_to_goal >/dev/null
    find_window "Goal !" >/dev/null
    # The music's render, when it was not ready at GO.
    for _ in $(seq 3000); do
        [ "$ready" -ge 0 ] && break
        file=$(ls "$cache"/Pelgor/music-*.ogg 2>/dev/null | head -1 || true)
        [ -n "$file" ] && ready=$(($(now_ms) - t0)) && break
        sleep 0.01
    done
    sleep 0.3
    hwm=$(kib "$GAME_PID" VmHWM)
    # The longest stall, and the most processor time the thread itself used in one.
    stall=$(awk '{ if ($2 > s) { s = $2; c = $4; q = $6; t = $8 } w = $2 - $4 - $6; if (w > wait) { wait = w; wt = $8 } if ($4 > busy) busy = $4 }
        END { printf "%.0f ms at %d ms (%.0f ms of it running, %.0f ms queued for a processor); longest running in one stall %.0f ms; longest waiting for something %.0f ms (at %d ms)", s, t, c, q, busy, wait, wt }' \
        "$WORK/stall.txt" 2>/dev/null || echo "none over 20 ms")
    printf '  %-40s peak RSS %6d KiB (%sx baseline); GO at %d ms; music ready at %s ms\n' \
        "$label" "$hwm" "$(ratio "$hwm" "$base_hwm")" "$go" "$ready"
    printf '  %-40s longest stall %s\n' "" "$stall"
    stop_game
    unset PELGOR_SOUNDFONT PELGOR_STALL_LOG
    export XDG_CACHE_HOME="$WORK/cache"
}
rm -f "$APP/Pelgor.dat"
for font in /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2 \
    /usr/share/sounds/sf3/MuseScore_General_Lite.sf3; do
    name=$(basename "$font")
    soundfont_race "$name, empty cache" "$font" "$WORK/cache-$name"
    soundfont_race "$name, rendered before" "$font" "$WORK/cache-$name"
    rm -f "$APP/Pelgor.dat"
done
echo "  (GO and music ready: from the main window being mapped, music ready -1: not within 30 s;"
echo "   a stall's time: when it ended, from the start of the game's main())"
echo "  goals: peak RSS within 1.5x baseline; no stall over 20 ms; music ready by GO"
echo

# --- The race clock.
echo "== Race clock: Timer1 intervals over a running race (10 s each)"
"$build/bench/bench_race_clock" engine 10 2>/dev/null | sed 's/^/  /'
"$build/bench/bench_race_clock" window 10 2>/dev/null | sed 's/^/  /'
echo "  goal: p99 within 2 ms of 20 ms"
echo

# --- The players.
echo "== Players (SDL dummy output): bench_player"
SDL_AUDIODRIVER=dummy "$build/bench/bench_player" 2>/dev/null | sed 's/^/  /'
echo "  goal: a cue's report within 40 ms of its length after its Play (one 23 ms buffer to start, one to end)"
echo

# --- Sound servers.
echo "== Sound servers (sound_server.sh): the game and a plain client on a null sink"
bash "$here/sound_server.sh" "$build/app" "$(find "$build" -name sound_onsets -type f -perm -u+x | head -1)" \
    2>/dev/null | sed 's/^/  /'
echo "  goals: onsets within 17 ms of the plain client's; the sink SUSPENDED within 10 s of idle; 0 idle wake-ups"
echo

# --- A race's cost beside a bare widget's.
echo "== A race beside a bare widget: 100 motions 1 ms apart (race_cost.sh, Xvfb, xdotool)"
for sound in off dummy pulseaudio; do
    SOUND=$sound bash "$here/race_cost.sh" "$build/app" "$build/bench/bare_motion" 2>/dev/null | sed 's/^/  /'
done
echo "  goal: the game's processor time at most 1.2x the bare widget's, sound off and on"
echo

# --- Motion to photon.
echo "== Motion to photon: pointer motion to the window's pixels changed (motion_to_photon.sh, Xvfb, XTest, Damage)"
for gap in 30 2; do
    GAP=$gap bash "$here/motion_to_photon.sh" "$build/app" "$build/bench/bare_motion" "$build/bench/motion_to_photon" \
        2>/dev/null | sed 's/^/  /'
done
echo

# --- Input.
echo "== Input: cost of one pointer event (bench_input)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_input" 2>/dev/null | sed 's/^/  /'
echo
echo "== Input: entries counted in the real window (input_path.sh, Xvfb, xdotool)"
echo "  1 ms between motion events (a 1000 Hz mouse):"
DELAY=0.001 RUNS=3 bash "$here/input_path.sh" "$build/app" 2>/dev/null | sed 's/^/    /'
echo "  no delay at all between motion events:"
DELAY=0 RUNS=3 bash "$here/input_path.sh" "$build/app" 2>/dev/null | sed 's/^/    /'
echo "  a drag (left button held from GO to the finish), 1 ms between motion events:"
DRAG=1 DELAY=0.001 RUNS=3 bash "$here/input_path.sh" "$build/app" 2>/dev/null | sed 's/^/    /'
echo "  a drag, no delay at all between motion events:"
DRAG=1 DELAY=0 RUNS=3 bash "$here/input_path.sh" "$build/app" 2>/dev/null | sed 's/^/    /'
echo "  goal: 100 % of entries counted at 1000 events per second and at burst rate, button held or not"
echo "== Input: entries counted under a Wayland compositor (input_path_sway.sh, headless sway)"
PELGOR_WAYLAND_INPUT=$build/tests/wayland/test_wayland_input RUNS=3 \
    bash "$here/input_path_sway.sh" "$build/app" 2>/dev/null | sed 's/^/  /'
echo "== Quit to the window and the process gone (quit_to_gone.sh, Xvfb)"
RUNS=5 bash "$here/quit_to_gone.sh" "$build/app" "$build/bench/quit_probe" 2>/dev/null | sed 's/^/  /'

echo "== Input: entries counted by touch on a compositor with a touch screen (touch_path.sh)"
PELGOR_TOUCH_COMPOSITOR=$build/tests/wayland/touchcompositor/test_touch_compositor RUNS=3 \
    bash "$here/touch_path.sh" "$build/app" 2>/dev/null | sed 's/^/  /'
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
