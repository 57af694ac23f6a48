#!/usr/bin/env bash
# The game on a real sound server, each of PipeWire and PulseAudio with a null
# sink whose monitor is recorded. Prints, per server:
#   - click to READY onset at the sink, with the game's device closed for
#     idleness and with it still open, beside a plain client (paplay) that
#     plays the same cue with the same buffer, from its start to its onset;
#   - the 100th entry to the goal cue's onset;
#   - wake-ups a second of the game and of the server's processes while the
#     game idles with sound on;
#   - the sink's state each second over 30 s of idle after a race.
# Figures only; nothing passes or fails on them.
#
#   bench/sound_server.sh APP_FOLDER SOUND_ONSETS    (SERVERS="pulseaudio" for one)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SOUND_ONSETS=${2:?usage: $0 APP_FOLDER SOUND_ONSETS}
RUNS=${RUNS:-5}
source "$here/../tests/realwindow/lib.sh" "$1"
source "$here/../tests/sound/soundserver.sh"
unset SDL_AUDIODRIVER
# GAME_AUDIODRIVER=pipewire (or another of SDL's drivers) makes the game use it.
[ -n "${GAME_AUDIODRIVER:-}" ] && export SDL_AUDIODRIVER=$GAME_AUDIODRIVER
trap 'cleanup; stop_sound_server' EXIT

# The game's buffer (512 frames), which the plain client asks for too.
BUFFER_MS=12

source "$here/figures.sh"
spread() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.1f to %.1f", v[1], v[NR] }'; }

# Milliseconds from `from` to where the READY cue's waveform is first heard
# after it (found sample by sample, not by 10 ms windows); "none" when it is
# not heard.
onset_ms() { # recording, from
    "$SOUND_ONSETS" "$1" "$APP/Pelgor1.wav" | awk -v from="$2" '
        $1 == "heard" && $3 >= from - 0.005 { printf "%.1f\n", 1000 * ($3 - from); found = 1; exit }
        END { if (!found) print "none" }'
}

# Wake-ups a second of these processes over 10 s.
wakeups() { # pids...
    local before after
    before=$(switches "$@")
    sleep 10
    after=$(switches "$@")
    awk -v d=$((after - before)) 'BEGIN { printf "%.1f", d / 10 }'
}

wait_suspended() {
    for _ in $(seq 40); do
        [ "$(sink_state)" = SUSPENDED ] && return 0
        sleep 0.5
    done
    return 1
}

# A race; prints "click-to-READY-ms last-entry-to-goal-ms".
measured_race() {
    local recording="$WORK/race.raw" click last box
    start_recording "$recording"
    echo "mousemove $(centre 0)" >&"${CLICKER[1]}"
    sleep 0.3
    click=$(recording_seconds)
    echo "click 1" >&"${CLICKER[1]}"
    wait_caption "Pelgor GO!" 15
    run_entries
    last=$(recording_seconds)
    box=$(find_window "Goal !")
    sleep 2.5
    stop_recording
    answer_goal "$box"
    press_in "$WIN" F2
    local ready goal
    ready=$(onset_ms "$recording" "$click")
    # The music plays under the goal cue: its onset is where the cue's
    # waveform is heard, not where sound begins.
    goal=$("$SOUND_ONSETS" "$recording" "$APP/Pelgor2.wav" |
        awk -v from="$last" '$1 == "heard" && $3 >= from - 0.1 { printf "%.1f\n", 1000 * ($3 - from); exit }')
    echo "$ready ${goal:-none}"
}

# The plain client's start to onset, in ms.
plain_client() {
    local recording="$WORK/plain.raw" start
    start_recording "$recording"
    sleep 0.3
    start=$(recording_seconds)
    paplay --latency-msec=$BUFFER_MS "$APP/Pelgor1.wav"
    sleep 0.3
    stop_recording
    onset_ms "$recording" "$start"
}

start_display
# The clicks come from one xdotool reading its commands from a pipe, started
# once: a click is then sent as soon as its line is written, where a new
# xdotool would first spend tens of milliseconds starting and connecting.
coproc CLICKER { exec xdotool - 2>/dev/null; }
trap 'kill "$CLICKER_PID" 2>/dev/null; cleanup; stop_sound_server' EXIT
write_data_file "#TRUE#" 1 0 "#TRUE#"
for server in ${SERVERS:-pipewire pulseaudio}; do
    echo "== $server ($($server --version 2>/dev/null | grep -o '[0-9][0-9.]*' | head -1))"
    start_sound_server "$server"
    start_game
    skip_splash
    locate_field
    server_pids=()
    for name in pipewire wireplumber pipewire-pulse pulseaudio; do
        [ -f "$SOUND_DIR/$name.pid" ] && server_pids+=("$(cat "$SOUND_DIR/$name.pid")")
    done

    wait_suspended || echo "  the sink did not suspend after start-up"
    echo "  idle with sound on, sink $(sink_state): game $(wakeups "$GAME_PID") wake-ups/s," \
        "server $(wakeups "${server_pids[@]}") wake-ups/s"

    closed=() open=() goal=() plain_idle=() plain_running=()
    for ((run = 0; run < RUNS; run++)); do
        # The device closed and the sink asleep, as after any pause.
        wait_suspended || true
        read -r ready goal_ms <<<"$(measured_race)"
        closed+=("$ready")
        goal+=("$goal_ms")
        # At once again: the device still open.
        sleep 0.5
        read -r ready goal_ms <<<"$(measured_race)"
        open+=("$ready")
        goal+=("$goal_ms")
        wait_suspended || true
        plain_idle+=("$(plain_client)")
        plain_running+=("$(plain_client)")
    done
    for row in "click -> READY onset, device closed (sink asleep):closed" \
        "click -> READY onset, device open:open" \
        "plain paplay start -> onset, sink asleep:plain_idle" \
        "plain paplay start -> onset, sink running:plain_running" \
        "100th entry -> goal cue heard:goal"; do
        declare -n values=${row##*:}
        printf '  %-52s median %6s ms (%s ms, n=%d)\n' "${row%:*}" \
            "$(printf '%s\n' "${values[@]}" | grep -v none | median)" \
            "$(printf '%s\n' "${values[@]}" | grep -v none | spread)" "${#values[@]}"
        unset -n values
    done

    # The sink over 30 s of idle after a race.
    measured_race >/dev/null
    states=()
    for _ in $(seq 30); do
        states+=("$(sink_state | cut -c1-3)")
        sleep 1
    done
    echo "  sink each second over 30 s of idle after a race: ${states[*]}"

    kill "$GAME_PID" 2>/dev/null || true
    wait_game_ended "the game did not end"
    stop_sound_server
done
