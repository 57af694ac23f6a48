# Shared by the benchmark scripts: figures from series and from /proc.
# Sourced, not run.

# The median of the numbers on the standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'; }

# Context switches so far of these processes, all their threads together: a
# measure of wake-ups.
switches() { # pids...
    local pid
    for pid in "$@"; do
        cat /proc/"$pid"/task/*/status 2>/dev/null
    done | awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
