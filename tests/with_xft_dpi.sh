#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own whose X resources say Xft.dpi=DPI, the way a
# desktop asks for 150% or 200%. Usage: with_xft_dpi.sh DPI COMMAND...
set -euo pipefail
dpi=$1
shift
# Xvfb picks a free display itself and writes its number to us, so runs side by side never race
# for the same one.
number=$(mktemp)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 200); do [[ -s $number ]] && break; sleep 0.05; done
[[ -s $number ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$number")" QT_QPA_PLATFORM=xcb
echo "Xft.dpi: $dpi" | xrdb -merge
"$@"
