# A private sound server for the tests that play the game through a real one:
# PipeWire (with WirePlumber and its PulseAudio service) or PulseAudio itself,
# each with a null sink named "game" as the default output, and recordings of
# what reaches that sink. Sourced; expects a `fail` function. No systemd, no
# sound card, no root needed.
#
#   start_sound_server pipewire|pulseaudio   exports XDG_RUNTIME_DIR,
#       DBUS_SESSION_BUS_ADDRESS and PULSE_CLIENTCONFIG for the clients started
#       after it (the game, pactl, parecord)
#   restart_sound_server [S]  kills the server (and a recording) and starts it
#       again (S seconds later) on the same sockets, with the same sink; the
#       session bus stays
#   stop_sound_server       ends everything started here (call it from the
#       caller's EXIT trap)
#   sink_state              RUNNING, IDLE or SUSPENDED: the sink "game" now
#   start_recording FILE    records the sink's monitor into FILE, raw signed
#       16-bit little-endian, 44100 Hz stereo (sound_onsets reads it)
#   recording_seconds       how far the recording has come, in seconds
#   stop_recording
#
# Processes are noted in files under $SOUND_DIR, not in variables, so that a
# function run in a subshell may restart the server or record and the caller's
# stop_sound_server still finds every process.

SOUND_RATE=44100
SOUND_CHANNELS=2
SOUND_DIR=
SOUND_SERVER=

# Starts a process in the background with the server's own folders and notes
# its pid under `name`; its output goes to $SOUND_DIR/name.log.
sound_spawn() { # name, command...
    local name=$1
    shift
    env HOME="$SOUND_DIR/home" XDG_CONFIG_HOME="$SOUND_DIR/config" \
        XDG_STATE_HOME="$SOUND_DIR/state" XDG_DATA_HOME="$SOUND_DIR/data" \
        "$@" >>"$SOUND_DIR/$name.log" 2>&1 &
    echo $! >"$SOUND_DIR/$name.pid"
}

# Ends the process noted under `name` and waits up to 5 s for it to go.
sound_kill() { # name
    local file="$SOUND_DIR/$1.pid" pid _
    [ -f "$file" ] || return 0
    pid=$(cat "$file")
    rm -f "$file"
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# The last lines each of the server's processes wrote, for a failure message.
sound_logs() {
    local log
    for log in "$SOUND_DIR"/*.log; do
        [ -s "$log" ] && printf '\n--- %s:\n%s' "$(basename "$log")" "$(tail -n 15 "$log")"
    done
}

start_sound_server() { # pipewire|pulseaudio
    SOUND_SERVER=$1
    case $SOUND_SERVER in
    pipewire | pulseaudio) ;;
    *) fail "unknown sound server '$SOUND_SERVER' (pipewire or pulseaudio)" ;;
    esac
    command -v "$SOUND_SERVER" >/dev/null || fail "$SOUND_SERVER is not installed"
    SOUND_DIR=$(mktemp -d)
    mkdir -p "$SOUND_DIR"/{home,config,state,data}
    # The sockets' folder: private, as a login session's.
    export XDG_RUNTIME_DIR="$SOUND_DIR/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # The clients never start a server of their own (PulseAudio's autospawn)
    # when ours is down, and keep their cookie here.
    export PULSE_CLIENTCONFIG="$SOUND_DIR/client.conf"
    printf 'autospawn = no\ncookie-file = %s\n' "$SOUND_DIR/cookie" >"$PULSE_CLIENTCONFIG"
    # PipeWire's session manager talks on a session bus; the desktop's would do.
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
        fail "could not start a session bus"
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    export DBUS_SESSION_BUS_ADDRESS
    sed -n 2p <<<"$bus" >"$SOUND_DIR/dbus.pid"
    sound_server_up
}

# Starts the server's processes and the sink, and waits until they answer.
sound_server_up() {
    if [ "$SOUND_SERVER" = pipewire ]; then
        # The sink is part of the server's configuration, as a desktop's card
        # is: it is there from the server's start, also after a restart.
        mkdir -p "$SOUND_DIR/config/pipewire/pipewire.conf.d"
        cat >"$SOUND_DIR/config/pipewire/pipewire.conf.d/game-sink.conf" <<EOF
context.objects = [
    { factory = adapter
      args = {
          factory.name = support.null-audio-sink
          node.name = "game"
          node.description = "game"
          media.class = "Audio/Sink"
          audio.position = [ FL FR ]
          audio.rate = $SOUND_RATE
          monitor.channel-volumes = true
      }
    }
]
EOF
        sound_spawn pipewire pipewire
        sound_wait_for "$XDG_RUNTIME_DIR/pipewire-0"
        sound_spawn wireplumber wireplumber
        sound_spawn pipewire-pulse pipewire-pulse
    else
        # The modules a desktop's PulseAudio brings for this: the clients'
        # socket (anonymous: the tests' clients are the only ones that can
        # reach the private folder), the sink, there from the server's start
        # as a card's is, and suspending an idle sink after 5 s.
        printf '%s\n' "load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0" \
            "load-module module-null-sink sink_name=game rate=$SOUND_RATE channels=$SOUND_CHANNELS" \
            "set-default-sink game" "load-module module-suspend-on-idle" >"$SOUND_DIR/server.pa"
        # As root, PulseAudio warns that it is meant for a user's session or
        # --system; the session server works all the same.
        sound_spawn pulseaudio pulseaudio -n --daemonize=no --exit-idle-time=-1 \
            --use-pid-file=no --disallow-exit -F "$SOUND_DIR/server.pa"
    fi
    sound_wait_for "$XDG_RUNTIME_DIR/pulse/native"
    sound_until 100 0.1 sound_answers ||
        fail "$SOUND_SERVER does not answer pactl info:$(sound_logs)"
    # PipeWire's session manager may take a moment to see the sink.
    sound_until 100 0.1 sound_default_sink_is_game ||
        fail "the sink game did not become the default on $SOUND_SERVER:$(sound_logs)"
}

# Runs `command` up to `tries` times, `pause` seconds apart, until it succeeds;
# whether it did.
sound_until() { # tries, pause, command...
    local tries=$1 pause=$2 _
    shift 2
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep "$pause"
    done
    return 1
}

# Waits up to 10 s for a server's socket.
sound_wait_for() { # path
    sound_until 100 0.1 test -S "$1" || fail "$SOUND_SERVER made no socket $1:$(sound_logs)"
}

# Ends the server's processes, last started first; the session bus stays.
sound_server_down() {
    stop_recording
    local name
    for name in pulseaudio pipewire-pulse wireplumber pipewire; do
        sound_kill "$name"
    done
}

sound_answers() {
    pactl info >/dev/null 2>&1
}

sound_default_sink_is_game() {
    pactl set-default-sink game 2>/dev/null && [ "$(pactl get-default-sink 2>/dev/null)" = game ]
}

restart_sound_server() { # [seconds the server stays away]
    sound_server_down
    sleep "${1:-0}"
    sound_server_up
}

stop_sound_server() {
    [ -n "$SOUND_DIR" ] && [ -d "$SOUND_DIR" ] || return 0
    sound_server_down
    sound_kill dbus
    rm -rf "$SOUND_DIR"
    SOUND_DIR=
}

sink_state() {
    pactl list short sinks 2>/dev/null | awk '$2 == "game" { print $NF }'
}

# Records until stop_recording; returns once samples arrive. The short latency
# makes the file follow the sink closely, so that its length tells the time.
start_recording() { # file
    SOUND_RECORDING=$1
    : >"$SOUND_RECORDING"
    sound_spawn parecord parecord --device=game.monitor --raw --format=s16le \
        --rate=$SOUND_RATE --channels=$SOUND_CHANNELS --latency-msec=10 "$SOUND_RECORDING"
    sound_until 100 0.05 test -s "$SOUND_RECORDING" ||
        fail "no samples came from game.monitor:$(sound_logs)"
}

recording_seconds() {
    local bytes
    bytes=$(stat -c %s "$SOUND_RECORDING")
    echo "$bytes" | awk -v frame=$((2 * SOUND_CHANNELS)) -v rate=$SOUND_RATE \
        '{ printf "%.3f\n", $1 / frame / rate }'
}

stop_recording() {
    sound_kill parecord
}
