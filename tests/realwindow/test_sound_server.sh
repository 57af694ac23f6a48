#!/usr/bin/env bash
# The game with sound on, played through a real sound server as on a desktop:
# PipeWire or PulseAudio (PELGOR_SOUND_SERVER), each with a null sink whose
# monitor is recorded. PELGOR_GAME_AUDIODRIVER, when set, is the SDL audio
# driver the game runs on (else the game's choice: SDL's "pipewire" driver on
# PipeWire, its "pulseaudio" one on PulseAudio);
# PELGOR_SOUND_ONSETS is the sound_onsets tool that reads the recordings.
#
# Checked, each on its own, so that one failing does not hide the others:
#   - the sink sleeps (SUSPENDED within 10 s of the last sound) once the game
#     has started up and plays nothing;
#   - a race is heard: the READY and SET cues between the click and GO, the
#     music after GO, the goal's cue and the rank's cue, none of it clipped;
#     on PipeWire, through its own protocol unless a driver was set;
#   - the sink sleeps again once the race is over, its boxes closed and the
#     music stopped (F2);
#   - the server is restarted while the game idles, and again while the music
#     plays: each time the next race still reaches GO and is heard.
GAME_AUDIODRIVER=${PELGOR_GAME_AUDIODRIVER:-}
SOUND_ONSETS=${PELGOR_SOUND_ONSETS:?the sound_onsets tool (tests/sound)}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../sound/soundserver.sh"
# lib.sh silences the game; here it plays through the server.
if [ -n "$GAME_AUDIODRIVER" ]; then
    export SDL_AUDIODRIVER=$GAME_AUDIODRIVER
else
    unset SDL_AUDIODRIVER
fi
# KEEP_SHOTS, which keeps the screenshots, keeps the recordings too.
keep_recordings() {
    [ -z "${KEEP_SHOTS:-}" ] || cp "$WORK"/*.raw "$KEEP_SHOTS"/ 2>/dev/null || true
}
trap 'keep_recordings; ended=0; cleanup || ended=1; stop_sound_server; [ $ended -eq 0 ] || exit 1' EXIT

SERVER=${PELGOR_SOUND_SERVER:-pipewire}
# The game's own cue files: READY, SET, the goal, ranked and unranked.
READY_CUE="$APP/Pelgor1.wav"
SET_CUE="$APP/Pelgor7.wav"
GOAL_CUE="$APP/Pelgor2.wav"
RANK_CUES=("$APP/Pelgor3.wav" "$APP/Pelgor4.wav")
# The music alone plays this long after GO before the race is run.
MUSIC_SECONDS=2
# The longest the sink may stay awake after the last sound.
SLEEP_SECONDS=10
# After a race in which the server was restarted, the game has gone quiet
# once this long has been silent: longer than the rank's longest cue (2.15 s)
# and than the 2 s between the game's tries of the server.
RESTART_QUIET=3
# The click's place on the recording's own clock: a marker (sound_onsets
# --write-marker, this long) played by a plain client into the sink just
# before the click, the click sent once the client has drained it.
MARKER="$WORK/marker.wav"
MARKER_SECONDS=0.2

now() {
    date +%s.%N
}

# A comparison of numbers or sums of them, by awk: `holds A '<' "B + 1"`.
holds() {
    awk "BEGIN { exit !(($1) $2 ($3)) }"
}

# What sound_onsets says about the recording, the given cue files looked for.
analyse() { # recording, cue files...
    "$SOUND_ONSETS" "$@"
}

# The first time the analysis has one of the cues heard at or after `from`;
# empty when there is none.
heard_at() { # analysis, from, cue file names...
    local analysis=$1 from=$2
    shift 2
    awk -v from="$from" -v cues=" $* " '
        $1 == "heard" && index(cues, " " $2 " ") && $3 >= from { print $3; exit }' <<<"$analysis"
}

# Records until the game has been silent for a second, or `quiet` seconds (up
# to 20 s), then stops the recording; leaves in $WORK/last-sound the
# wall-clock time the last sound ended (or the recording began, when there
# was none).
record_until_quiet() { # recording, what the game was doing, quiet
    local recording=$1 quiet=${3:-1} started position last deadline=$((SECONDS + 20))
    started=$(now)
    while :; do
        sleep 0.2
        position=$(recording_seconds)
        last=$(analyse "$recording" | awk '$1 == "last" { print $2 == "none" ? 0 : $2 }')
        holds "$position" '>=' "$last + $quiet" && break
        [ $SECONDS -lt $deadline ] ||
            fail "$2: the game still played sound 20 s later (last sound at ${last} s of the recording)"
    done
    awk -v now="$(now)" -v pos="$position" -v last="$last" -v start="$started" \
        'BEGIN { t = now - (pos - last); printf "%.3f\n", (t > start ? t : start) }' >"$WORK/last-sound"
    stop_recording
}

# Polls the sink once a second for 15 s: passes once it is SUSPENDED no later
# than SLEEP_SECONDS after the last sound that record_until_quiet found.
expect_sink_sleeps() { # what the game was doing
    local state states=() waited last_sound
    [ -s "$WORK/last-sound" ] || fail "$1: the game's sound was not recorded until it went quiet"
    last_sound=$(cat "$WORK/last-sound")
    for _ in $(seq 16); do
        state=$(sink_state)
        states+=("${state:-gone}")
        waited=$(awk -v a="$(now)" -v b="$last_sound" 'BEGIN { printf "%.1f", a - b }')
        if [ "$state" = SUSPENDED ]; then
            holds "$waited" '<=' $SLEEP_SECONDS ||
                fail "$1: the sink slept only ${waited} s after the last sound, later than ${SLEEP_SECONDS} s"
            echo "$1: the sink slept ${waited} s after the last sound"
            return 0
        fi
        sleep 1
    done
    fail "$1: the sink stayed awake ${waited} s after the last sound (each second: ${states[*]})"
}

# On PipeWire, the protocol the game's output stream came by: "pipewire" (its
# own) or "pipewire-pulse" (through its PulseAudio front); "none" when the
# game has no stream.
game_stream_api() {
    pw-dump 2>/dev/null | jq -r '[.[] | select(.type == "PipeWire:Interface:Node") | .info.props
        | select(."media.class" == "Stream/Output/Audio" and ."application.name" == "Pelgor with Lumo!")]
        | if length == 0 then "none" else (.[0]."client.api" // "pipewire") end'
}
expected_stream_api() {
    [ "$GAME_AUDIODRIVER" = pulseaudio ] && echo pipewire-pulse || echo pipewire
}

# --- The sink sleeps after start-up, with sound on and nothing played since;
# the recording runs from before the game starts.
sleeps_after_start_up() {
    record_until_quiet "$WORK/start-up.raw" "start-up"
    expect_sink_sleeps "start-up"
}

# --- One race, recorded from before the click until after F2 has stopped the
# music, and what was heard in it.
race_is_heard() { # name of the race (for messages and the recording)
    local name=$1 recording="$WORK/$1.raw" click go run
    rm -f "$WORK/last-sound"
    start_recording "$recording"
    paplay --device=game "$MARKER" || fail "$name: the marker could not be played"
    click=$(recording_seconds)
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 15
    go=$(recording_seconds)
    if [ "$SERVER" = pipewire ]; then
        local api
        api=$(game_stream_api)
        [ "$api" = "$(expected_stream_api)" ] ||
            fail "$name: the game played through \"$api\", not \"$(expected_stream_api)\""
        echo "$name: played through PipeWire's \"$api\" protocol"
    fi
    sleep $MUSIC_SECONDS
    run=$(recording_seconds)
    run_entries
    local box
    box=$(find_window "Goal !")
    # The rank's cue ends the goal's: let the goal's (1.8 s) play out first.
    sleep 2
    answer_goal "$box" # Yes: the rank's cue and the table
    press_in "$WIN" F2 # stops the music
    wait_caption "Pelgor" 5
    record_until_quiet "$recording" "$name"

    local facts marker marker_end ready first after set_cue goal_cue rank_cue music clipped
    facts=$(analyse --rms "$recording" "$MARKER" "$READY_CUE" "$SET_CUE" "$GOAL_CUE" "${RANK_CUES[@]}")
    clipped=$(awk '$1 == "clipped" { print $2 }' <<<"$facts")
    # The click is ordered against the game's sound on the recording's own
    # clock, not on the wall clock (through PulseAudio a new stream's first
    # samples were found up to 3 ms before the recording's length read just
    # before them): the sink plays what it is given in turn, and the marker
    # had been played out before the click was sent. So the marker must be
    # the first sound in the recording, READY must begin after the marker's
    # end, and nothing may sound between the two. (The cue's first
    # milliseconds are softer than what counts as sound: its first loud
    # window may come after its start, never a window before it.)
    marker=$(heard_at "$facts" 0 marker.wav)
    [ -n "$marker" ] ||
        fail "$name: the marker played before the click was not heard: $(grep -E '^(heard|onset|peak)' <<<"$facts" | tr '\n' ' ')"
    marker_end=$(awk "BEGIN { printf \"%.3f\", $marker + $MARKER_SECONDS }")
    first=$(awk '$1 == "rms" && $3 >= -50 { print $2; exit }' <<<"$facts")
    holds "$first" '>=' "$marker - 0.01" ||
        fail "$name: sound at ${first} s, before the marker (${marker} s): the game played before the click"
    ready=$(heard_at "$facts" "$marker_end" Pelgor1.wav)
    [ -n "$ready" ] && holds "$ready" '<' "$go" ||
        fail "$name: no READY cue heard after the click (the marker's end, ${marker_end} s) and before GO (${go} s): $(grep -E '^(heard|onset|peak)' <<<"$facts" | tr '\n' ' ')"
    after=$(awk -v from="$marker_end" '$1 == "rms" && $2 >= from + 0.01 && $3 >= -50 { print $2; exit }' <<<"$facts")
    holds "$after" '>=' "$ready - 0.01" ||
        fail "$name: sound at ${after} s, after the click (${marker_end} s) but before the READY cue (${ready} s)"
    echo "$name: READY heard $(awk "BEGIN { printf \"%.3f\", $ready - $marker_end }") s after the marker's end" \
        "($(awk "BEGIN { printf \"%.3f\", $ready - $click }") s after the recording's length at the click)"
    set_cue=$(heard_at "$facts" "$ready" Pelgor7.wav)
    [ -n "$set_cue" ] && holds "$set_cue" '<' "$go" ||
        fail "$name: no SET cue heard between READY (${ready} s) and GO (${go} s)"
    # The music: sound in most of the 10 ms windows between GO and the run.
    music=$(awk -v from="$go" -v to="$run" '$1 == "rms" && $2 >= from && $2 < to {
        n++; loud += $3 >= -50 } END { printf "%d", n ? 100 * loud / n : 0 }' <<<"$facts")
    [ "$music" -ge 50 ] ||
        fail "$name: the music after GO was heard in only ${music}% of the time before the run"
    goal_cue=$(heard_at "$facts" "$run" Pelgor2.wav)
    [ -n "$goal_cue" ] || fail "$name: no goal cue heard after the run began (${run} s)"
    rank_cue=$(heard_at "$facts" "$goal_cue" Pelgor3.wav Pelgor4.wav)
    [ -n "$rank_cue" ] || fail "$name: no rank cue heard after the goal's (${goal_cue} s)"
    [ "$clipped" = 0 ] || fail "$name: $clipped samples clipped"
    echo "$name heard: READY ${ready} s, SET ${set_cue} s, music ${music}% of the time after GO," \
        "goal ${goal_cue} s, rank ${rank_cue} s, nothing clipped"
    # Each cue's correlation and the gaps (ms) it was followed across.
    awk '$1 == "heard" { printf "  %s at %s s: %s, gaps %s ms\n", $2, $3, $4, $5 }' <<<"$facts"
}

# --- The server goes away and comes back while the game idles; the next race
# reaches GO and is heard.
survives_restart() {
    restart_sound_server
    sleep 2 # a player's click comes a little later
    race_is_heard "race after a restart"
}

# --- The server goes away and comes back while the music plays after GO: the
# game notices that its output has stopped, finishes the race, and the next
# race reaches GO and is heard.
survives_restart_mid_race() {
    xdotool mousemove $(centre 0) click 1
    wait_caption "Pelgor GO!" 15
    sleep 1
    # Away for a few seconds: the game finds no server at first.
    restart_sound_server 3
    run_entries
    # The rank's cue, which the Yes starts, has ended before the next race's
    # recording begins. While the game plays on SDL's silent driver (its
    # server lost), what it mixes is not heard; it tries the server again
    # every 2 s, and then the rest of a cue still playing is heard, so a
    # second of silence is no sign: the recording runs until RESTART_QUIET
    # seconds have been silent.
    answer_goal "$(find_window "Goal !")"
    press_in "$WIN" F2
    wait_caption "Pelgor" 5
    start_recording "$WORK/between.raw"
    record_until_quiet "$WORK/between.raw" "after the race with a restart" "$RESTART_QUIET"
    race_is_heard "race after a restart mid-race"
}

# Runs one check in a subshell: a failure is noted and the next check runs.
FAILED=()
check() { # name, function, arguments...
    local name=$1 status
    shift
    echo "--- $name"
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    stop_recording
    [ $status -eq 0 ] || FAILED+=("$name")
}

start_sound_server "$SERVER"
echo "sound server: $SERVER; the game's SDL driver: ${GAME_AUDIODRIVER:-as SDL picks}"
start_display
"$SOUND_ONSETS" --write-marker "$MARKER" || fail "could not write the marker"
write_data_file "#TRUE#" 1 0 "#TRUE#"
start_recording "$WORK/start-up.raw"
start_game
skip_splash
check "sleeps after start-up" sleeps_after_start_up
locate_field
check "first race heard" race_is_heard "first race"
check "sleeps after a race" expect_sink_sleeps "after a race"
check "survives a restart" survives_restart
check "survives a restart mid-race" survives_restart_mid_race

[ ${#FAILED[@]} -eq 0 ] || fail "on $SERVER: ${FAILED[*]}"
echo "sound on $SERVER OK"
