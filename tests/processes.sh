# Ending what a test started, and finding what it left running. Sourced by the
# harnesses of the real-window, Wayland and install tests.

# Waits up to `tenths` tenths of a second for a process to end; whether it did.
wait_gone() { # pid, tenths
    local _
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

# Ends a process: SIGTERM, up to `seconds` (5) to leave, then SIGKILL; returns
# once it is gone (at most 5 s after the SIGKILL), 1 if it is still there.
end_process() { # pid, seconds
    local pid=$1
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || return 0
    wait_gone "$pid" $((${2:-5} * 10)) && return 0
    kill -KILL "$pid" 2>/dev/null || return 0
    wait_gone "$pid" 50
}

# The running processes whose program file lies under a folder, one
# "pid program" a line. A process that has ended but not been waited for has
# no program file and is not listed.
processes_from() { # folder
    local exe pid program
    for exe in /proc/[0-9]*/exe; do
        program=$(readlink "$exe" 2>/dev/null) || continue
        [[ $program == "$1"/* ]] || continue
        pid=${exe#/proc/}
        echo "${pid%/exe} $program"
    done
}

# Ends every process still running from the folder once the test has ended
# what it started. The music's renderer may outlive the game by design: it is
# given up to 60 s to finish its file. Anything else is a process the test
# started and lost track of: each is named on standard error and ended, and
# the call returns 1.
end_leftovers() { # folder
    local pid program left=()
    while read -r pid program; do
        if [ "$(basename "$program")" = pelgor-music ]; then
            wait_gone "$pid" 600 || end_process "$pid" 5
        else
            left+=("$pid $program: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)")
            end_process "$pid" 5 || echo "process $pid did not end even on SIGKILL" >&2
        fi
    done < <(processes_from "$1")
    [ ${#left[@]} -eq 0 ] && return 0
    printf 'FAIL: the test left running: %s\n' "${left[@]}" >&2
    return 1
}

