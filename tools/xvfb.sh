# An X server of our own for the scripts that need one: the test command, the test wrappers, the
# screenshots and the benchmarks. Sourced, not run:
#     source tools/xvfb.sh
#     start_xvfb [WIDTHxHEIGHT]     # DISPLAY points at it, $xvfb is its process
#     ...
#     stop_xvfb                     # in the caller's EXIT trap
# Xvfb picks a free display number itself and writes it to us (-displayfd), so runs side by side
# never race for the same one.

xvfb=
stop_xvfb() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=
    fi
}

start_xvfb() {
    local screen=${1:-1280x1024} number
    number=$(mktemp)
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen}x24" 3>"$number" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do [[ -s $number ]] && break; sleep 0.05; done
    if [[ ! -s $number ]]; then
        rm -f "$number"
        stop_xvfb
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=":$(tr -d '[:space:]' <"$number")"
    rm -f "$number"
}
