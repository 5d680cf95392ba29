#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own whose X resources say Xft.dpi=DPI, the way a
# desktop asks for 150% or 200%. Usage: with_xft_dpi.sh DPI COMMAND...
set -euo pipefail
dpi=$1
shift
display=150
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1600x1200x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
echo "Xft.dpi: $dpi" | xrdb -merge
"$@"
