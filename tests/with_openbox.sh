#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own with the openbox window manager, as a desktop
# would frame the windows. Both are stopped afterwards. Usage: with_openbox.sh COMMAND...
set -euo pipefail
work=$(mktemp -d)
xvfb= openbox=
cleanup() {
    [[ -n $openbox ]] && kill "$openbox" 2>/dev/null && wait "$openbox" 2>/dev/null
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap 'cleanup || true' EXIT
# Xvfb picks a free display itself and writes its number to us.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")" QT_QPA_PLATFORM=xcb
# openbox runs its --startup command once it manages the screen.
HOME=$work openbox --sm-disable --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
openbox=$!
for _ in $(seq 200); do [[ -e $work/ready ]] && break; sleep 0.05; done
[[ -e $work/ready ]] || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
"$@"
