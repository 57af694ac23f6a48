#!/usr/bin/env bash
# Builds the sound cues of "Pelgor with Lumo!" from scratch with flite and sox.
#
#   tools/make_sounds.sh [output-folder]      (default: assets/sounds next to this folder)
#
# The results are committed; the build only copies them, so only developers who
# want to change a cue need flite and sox. tools/hear_cues.sh checks that a
# speech recogniser hears the starter's words. Every cue ends as 16-bit PCM at
# 44100 Hz, peak-normalised to -3 dBFS, with short fades at both ends. sox runs
# with -R, so the noise-based cues come out the same on every run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../assets/sounds}

for tool in sox flite awk; do
    command -v "$tool" >/dev/null || { echo "make_sounds: '$tool' is needed" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=44100
PEAK=-3
# Work files are 32-bit float so that mixing never clips before the final gain.
FLOAT=(-r "$RATE" -e floating-point -b 32)
# Saw and square waves are drawn at four times the rate, filtered, then brought
# down, so their upper harmonics do not fold back into the audible band.
HIGH=(-r $((4 * RATE)) -c 1 -n)

sx() { sox -R -V"${SOX_VERBOSITY:-1}" "$@"; }

# Frequency in Hz of a MIDI note number (fractions allowed), times an optional factor.
hz() { awk -v m="$1" -v k="${2:-1}" 'BEGIN { printf "%.4f", k * 440 * 2 ^ ((m - 69) / 12) }'; }

# A fresh work file name.
wf() { mktemp --suffix=.wav -p "$work" "$1.XXXXXX"; }

# files VAR... : sets each named variable to a fresh work file.
files() {
    local _var _file
    for _var in "$@"; do
        _file=$(wf "$_var")
        printf -v "$_var" '%s' "$_file"
    done
}

# mix OUT IN... : mixes the inputs into OUT (sox scales each by 1/count, so
# nothing clips; the final normalisation restores the level).
mix() {
    local dst=$1
    shift
    if [ $# -eq 1 ]; then
        cp "$1" "$dst"
    else
        sx -m "$@" "${FLOAT[@]}" "$dst"
    fi
}

# finish IN NAME CHANNELS FADE_IN FADE_OUT : final format, fades and level.
finish() {
    local src=$1 name=$2 ch=$3 fin=$4 fout=$5
    sx "$src" -r "$RATE" -e signed-integer -b 16 -c "$ch" "$out/$name" \
        highpass 25 fade h "$fin" -0 "$fout" norm "$PEAK"
    printf '%-12s %5.2f s\n' "$name" "$(soxi -D "$out/$name")"
}

# ---------------------------------------------------------------- instruments

# brass OUT START DUR NOTE [VOL] : a section of two slightly detuned saws; the
# dull layer speaks at once, the bright layer swells in, as a real horn does.
brass() {
    local dst=$1 start=$2 dur=$3 note=$4 vol=${5:-1}
    local f1 f2 f3 dull bright swell
    # The bright layer takes up to 70 ms to open, but never more than a third of the note.
    swell=$(awk -v d="$dur" 'BEGIN { s = d / 3; printf "%.3f", (s < 0.07 ? s : 0.07) }')
    f1=$(hz "$note")
    f2=$(hz "$note" 1.006)
    f3=$(hz "$note" 0.996)
    dull=$(wf dull)
    bright=$(wf bright)
    sx "${HIGH[@]}" "${FLOAT[@]}" -c 1 "$dull" synth "$dur" sawtooth "$f1" synth "$dur" sawtooth mix "$f3" \
        gain -6 lowpass 900 lowpass 1400 fade h 0.012 "$dur" 0.05
    sx "${HIGH[@]}" "${FLOAT[@]}" -c 1 "$bright" synth "$dur" sawtooth "$f1" synth "$dur" sawtooth mix "$f2" \
        gain -14 lowpass 3200 fade q "$swell" "$dur" 0.05
    sx -m "$dull" "$bright" "${FLOAT[@]}" "$dst" vol "$vol" pad "$start"
}

# mallet OUT START DUR NOTE [VOL] : a soft marimba-like strike (the tone plus an
# overtone two octaves up that dies away quickly).
mallet() {
    local dst=$1 start=$2 dur=$3 note=$4 vol=${5:-1}
    local body tine
    files body tine
    sx -n "${FLOAT[@]}" -c 1 "$body" synth "$dur" sine "$(hz "$note")" gain -6 fade h 0.004 "$dur" "$dur"
    sx -n "${FLOAT[@]}" -c 1 "$tine" synth "$dur" sine "$(hz "$note" 3.99)" gain -18 fade l 0.002 "$dur" "$dur"
    sx -m "$body" "$tine" "${FLOAT[@]}" "$dst" fade t 0 "$dur" 0.03 vol "$vol" pad "$start"
}

# bell OUT START DUR NOTE [VOL] : a small chime; inharmonic partials, the higher
# ones dying away sooner. The decay runs over three times DUR and is cut at DUR.
bell() {
    local dst=$1 start=$2 dur=$3 note=$4 vol=${5:-1}
    local ring parts=() ratio level span
    ring=$(awk -v d="$dur" 'BEGIN { printf "%.3f", 3 * d }')
    for entry in "1.000 -6 1" "2.000 -12 0.8" "2.756 -15 0.5" "5.404 -22 0.3" "8.933 -28 0.2"; do
        read -r ratio level span <<<"$entry"
        local p len
        p=$(wf partial)
        len=$(awk -v r="$ring" -v s="$span" 'BEGIN { printf "%.3f", r * s }')
        sx -n "${FLOAT[@]}" -c 1 "$p" synth "$len" sine "$(hz "$note" "$ratio")" gain "$level" \
            fade l 0.002 "$len" "$len"
        parts+=("$p")
    done
    local sum
    files sum
    mix "$sum" "${parts[@]}"
    sx "$sum" "${FLOAT[@]}" "$dst" trim 0 "$dur" fade t 0 "$dur" 0.05 vol "$vol" pad "$start"
}

# voice OUT TEXT STRETCH [CUT] : the starter, trimmed to the spoken part. The
# voice is flite's clear "slt", two semitones lower so it carries like a call
# across the track; STRETCH draws the word out. flite ends a closing "t"
# without releasing it, which a listener (and a recogniser) takes for "said";
# with CUT the vowel is cut CUT seconds into the word and a crisp release
# follows a short closure, as a starter snaps out "Set!".
voice() {
    local dst=$1 text=$2 stretch=$3 cut=${4:-}
    local raw trimmed spoken
    files raw trimmed spoken
    flite -voice slt --setf duration_stretch="$stretch" -t "$text" -o "$raw"
    sx "$raw" -e floating-point -b 32 "$trimmed" \
        silence 1 0.005 0.4% reverse silence 1 0.005 0.4% reverse
    sx "$trimmed" "$spoken" fade h 0.005 -0 0.03
    if [ -n "$cut" ]; then
        local vowel release
        files vowel release
        sx "$spoken" "$vowel" trim 0 "$cut" fade t 0 "$cut" 0.015 pad 0 0.03
        sx -n -r 16000 -c 1 -e floating-point -b 32 "$release" synth 0.035 whitenoise \
            highpass 3000 lowpass 7500 fade l 0.001 0.035 0.033 gain -10
        sx "$vowel" "$release" "$spoken"
    fi
    local shaped
    files shaped
    sx "$spoken" "${FLOAT[@]}" "$shaped" pitch -200 \
        highpass 90 equalizer 180 1q -2 equalizer 2800 1.2q 4 \
        compand 0.005,0.12 -70,-70,-40,-28,-12,-8,0,-4 0 -70 0.005 gain -3
    # The shifter and the compressor stop dead at the end: let the voice die away.
    sx "$shaped" "$dst" fade h 0 -0 0.02
}

# starter OUT TEXT STRETCH CUT TOTAL : the voice out on the track, a little
# room from the stands behind it, cut to TOTAL seconds (CUT may be "").
starter() {
    local dst=$1 text=$2 stretch=$3 cut=$4 total=$5
    local dry
    files dry
    voice "$dry" "$text" "$stretch" "$cut"
    sx "$dry" "${FLOAT[@]}" "$dst" pad 0.03 0.6 reverb 22 55 45 100 8 -7 trim 0 "$total"
}

# ---------------------------------------------------------------- cues

# READY: the starter calls the runners to their marks.
make_ready() {
    local v
    files v
    starter "$v" "Ready!" 1.2 "" 1.0
    finish "$v" Pelgor1.wav 1 0.005 0.25
}

# SET: short and crisp, the gun goes the moment it ends.
make_set() {
    local v
    files v
    starter "$v" "Set!" 1.0 0.17 0.8
    finish "$v" Pelgor7.wav 1 0.005 0.18
}

# Goal: a trilling whistle over a burst of cheering from the stands.
make_goal() {
    local len=1.8
    local w1 w2 breath whistle
    files w1 w2 breath whistle
    sx -n "${FLOAT[@]}" -c 1 "$w1" synth 0.55 sine 2960 gain -6
    sx -n "${FLOAT[@]}" -c 1 "$w2" synth 0.55 sine 3045 gain -9
    sx -n "${FLOAT[@]}" -c 1 "$breath" synth 0.55 whitenoise gain -20 bandpass 3000 4q
    sx -m "$w1" "$w2" "$breath" "${FLOAT[@]}" "$whistle" tremolo 27 70 fade h 0.015 0.55 0.08 gain -2

    # The crowd: a broad roar, a band of "aah" voices, and a flutter of chatter.
    local roar aah chatter crowd
    files roar aah chatter crowd
    sx -n "${FLOAT[@]}" -c 1 "$roar" synth "$len" pinknoise gain -4 sinc 180-3200 tremolo 5.3 25
    sx -n "${FLOAT[@]}" -c 1 "$chatter" synth "$len" whitenoise gain -10 bandpass 1700 1.2q \
        tremolo 11.7 60 tremolo 7.1 40
    local voices=()
    for entry in "55 0.6" "57.4 0.5" "59 0.55" "60.8 0.45" "62.3 0.5" "64.1 0.4" "66 0.35"; do
        local note v f
        read -r note v <<<"$entry"
        f=$(wf voice)
        sx "${HIGH[@]}" "${FLOAT[@]}" -c 1 "$f" synth "$len" sawtooth "$(hz "$note" 0.985):$(hz "$note" 1.03)" \
            tremolo "$(awk -v n="$note" 'BEGIN { printf "%.2f", 4.5 + (n % 3) * 0.7 }')" 30 vol "$v"
        voices+=("$f")
    done
    mix "$aah" "${voices[@]}"
    sx "$aah" "${FLOAT[@]}" "$work/aah_f.wav" bandpass 750 1.5q bandpass 1150 1.2q gain 4
    sx -m -v 1 "$roar" -v 1 "$work/aah_f.wav" -v 1 "$chatter" "${FLOAT[@]}" "$crowd" \
        fade h 0.25 "$len" 1.0 pad 0.12
    local all
    files all
    sx -m -v 1.1 "$whistle" -v 1.1 "$crowd" "${FLOAT[@]}" -c 2 "$all" trim 0 "$len" \
        remix 1 1 reverb 35 50 80 60 10 -8
    finish "$all" Pelgor2.wav 2 0.005 0.3
}

# Too late: a muted horn sagging down three steps and giving up with a wobble.
make_too_late() {
    local parts=() t=0 note dur f
    for entry in "62 0.19" "61 0.19" "60 0.19" "59 0.42"; do
        read -r note dur <<<"$entry"
        f=$(wf wah)
        local wob=()
        if [ "$note" = 59 ]; then wob=(tremolo 7 45); fi
        sx "${HIGH[@]}" "${FLOAT[@]}" -c 1 "$f" \
            synth "$dur" sawtooth "$(hz "$note"):$(hz "$note" 0.975)" \
            synth "$dur" square mix "$(hz "$note" 0.5):$(hz "$note" 0.4875)" \
            gain -8 lowpass 1300 bandpass 900 0.8q "${wob[@]}" fade h 0.04 "$dur" 0.06 pad "$t"
        parts+=("$f")
        t=$(awk -v a="$t" -v b="$dur" 'BEGIN { printf "%.3f", a + b + 0.02 }')
    done
    local all
    files all
    mix "$all" "${parts[@]}"
    finish "$all" Pelgor5.wav 1 0.005 0.12
}

# False start: the recall gun, two shots fired fast one after the other.
make_false_start() {
    local shot crack thump
    files shot crack thump
    sx -n "${FLOAT[@]}" -c 1 "$crack" synth 0.3 whitenoise gain -8 highpass 300 lowpass 7000 \
        fade l 0.0005 0.3 0.3 overdrive 8 gain -6
    sx -n "${FLOAT[@]}" -c 1 "$thump" synth 0.12 sine 140:45 fade l 0.001 0.12 0.12 gain -4
    sx -m "$crack" "$thump" "${FLOAT[@]}" "$shot"
    local s1 s2 both
    files s1 s2 both
    sx "$shot" "${FLOAT[@]}" "$s1" pad 0.01
    sx "$shot" "${FLOAT[@]}" "$s2" pad 0.24 vol 0.9
    sx -m "$s1" "$s2" "${FLOAT[@]}" "$both" pad 0 0.4 \
        echo 0.8 0.6 95 0.22 reverb 30 60 70 100 0 -9 trim 0 0.7
    finish "$both" Pelgor6.wav 1 0.002 0.15
}

# Into the high-score table: a bright brass fanfare in D major.
make_fanfare() {
    local parts=() f
    # start length melody harmony...
    local score=(
        "0.00 0.10 74 69 66"
        "0.12 0.10 74 69 66"
        "0.24 0.10 74 69 66"
        "0.36 0.34 81 78 74 62 50"
        "0.72 0.12 78 74 69"
        "0.86 0.12 81 78 74"
        "1.00 1.00 86 81 78 74 62 57 50"
    )
    local line start len note first
    for line in "${score[@]}"; do
        read -r start len first _ <<<"$line"
        local rest
        read -r -a rest <<<"$line"
        for note in "${rest[@]:2}"; do
            f=$(wf horn)
            local v=0.55
            [ "$note" = "$first" ] && v=1
            brass "$f" "$start" "$len" "$note" "$v"
            parts+=("$f")
        done
    done
    # A crash of cymbal on the last chord.
    local crash
    files crash
    sx -n "${FLOAT[@]}" -c 1 "$crash" synth 1.0 whitenoise gain -14 highpass 4000 fade l 0.002 1.0 1.0 pad 1.0
    parts+=("$crash")
    local all
    files all
    mix "$all" "${parts[@]}"
    sx "$all" "${FLOAT[@]}" -c 2 "$work/fanfare_st.wav" remix 1 1 pad 0 0.3 \
        reverb 40 50 80 70 12 -6 trim 0 2.15
    finish "$work/fanfare_st.wav" Pelgor3.wav 2 0.003 0.35
}

# Not in the table this time: a soft mallet run coming down home to D.
make_consolation() {
    local parts=() f
    local score=("0.00 0.22 81" "0.13 0.22 78" "0.26 0.24 76" "0.39 0.70 74"
        "0.39 0.70 66" "0.39 0.70 69" "0.39 0.70 62")
    local line start len note
    for line in "${score[@]}"; do
        read -r start len note <<<"$line"
        f=$(wf mallet)
        local v=1
        [ "$note" -lt 70 ] && v=0.45
        mallet "$f" "$start" "$len" "$note" "$v"
        parts+=("$f")
    done
    local all
    files all
    mix "$all" "${parts[@]}"
    sx "$all" "${FLOAT[@]}" -c 2 "$work/jingle_st.wav" remix 1 1 pad 0 0.2 \
        reverb 30 60 60 60 5 -8 trim 0 1.1
    finish "$work/jingle_st.wav" Pelgor4.wav 2 0.003 0.25
}

# The studio logo: three chimes rising to a ringing fifth over a warm hum.
make_logo() {
    local parts=() f start note v
    for entry in "0.00 79 1" "0.08 86 0.8" "0.16 91 0.7"; do
        read -r start note v <<<"$entry"
        f=$(wf chime)
        bell "$f" "$start" 1.05 "$note" "$v"
        parts+=("$f")
    done
    local hum
    files hum
    sx -n "${FLOAT[@]}" -c 1 "$hum" synth 1.2 sine "$(hz 55)" synth 1.2 sine mix "$(hz 62)" \
        gain -16 fade q 0.25 1.2 0.7
    parts+=("$hum")
    local all
    files all
    mix "$all" "${parts[@]}"
    sx "$all" "${FLOAT[@]}" -c 2 "$work/logo_st.wav" remix 1 1 pad 0 0.3 \
        reverb 50 40 70 100 8 -6 trim 0 1.25
    finish "$work/logo_st.wav" tamsel.wav 2 0.003 0.3
}

make_ready
make_set
make_goal
make_too_late
make_false_start
make_fanfare
make_consolation
make_logo
