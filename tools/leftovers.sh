# Finds the processes a run started that are still running, for the test command and the test
# wrapper. A run marks itself with a variable of its own in the environment (NAME=VALUE, unique
# to the run); every process it starts inherits it, also those that leave their parent as
# daemons do, and no process of another run on the same machine has it. Sourced, not run:
#     source tools/leftovers.sh
#     export QUORVEL_TEST_RUN=...       # before starting anything
#     ...
#     stop_leftovers QUORVEL_TEST_RUN=... "the test command"   # fails naming what was left

# Prints "PID COMMAND LINE" for each process whose environment holds ENTRY, but this shell and
# its subshell. Built-ins only: a helper program would inherit the mark and find itself.
marked_processes() {
    local entry=$1 file pid IFS=$'\n'
    local -a environment command
    for file in /proc/[0-9]*/environ; do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        { mapfile -d '' -t environment <"$file"; } 2>/dev/null || continue
        [[ $'\n'"${environment[*]}"$'\n' == *$'\n'"$entry"$'\n'* ]] || continue
        { mapfile -d '' -t command <"/proc/$pid/cmdline"; } 2>/dev/null || continue
        # A zombie has no command line left: it runs no more, its parent only has not reaped it.
        [[ ${#command[@]} -gt 0 ]] || continue
        IFS=' '
        echo "$pid ${command[*]}"
        IFS=$'\n'
    done
}

# Gives the processes marked with ENTRY a few seconds to end, as a process does once the bus or
# the display it served has gone; then names those still running as left by WHO on standard
# error, ends them, and fails. Succeeds when none is left.
stop_leftovers() {
    local entry=$1 who=$2 left pid line
    for _ in $(seq 100); do
        left=$(marked_processes "$entry")
        [[ -z $left ]] && return 0
        sleep 0.1
    done
    while read -r pid line; do
        echo "$who left running: $pid $line" >&2
        kill -KILL "$pid" 2>/dev/null || true
    done <<<"$left"
    return 1
}
