#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own with the openbox window manager, as a desktop
# would frame the windows. Both are stopped afterwards. Usage: with_openbox.sh COMMAND...
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/../tools/xvfb.sh"
openbox=
cleanup() {
    [[ -n $openbox ]] && kill "$openbox" 2>/dev/null && wait "$openbox" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap 'cleanup || true' EXIT
start_xvfb
export QT_QPA_PLATFORM=xcb
# openbox runs its --startup command once it manages the screen.
HOME=$work openbox --sm-disable --startup "touch $work/ready" >"$work/openbox.log" 2>&1 &
openbox=$!
for _ in $(seq 200); do [[ -e $work/ready ]] && break; sleep 0.05; done
[[ -e $work/ready ]] || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
"$@"
