#!/usr/bin/env bash
# Runs a command on an Xvfb server of its own whose X resources say Xft.dpi=DPI, the way a
# desktop asks for 150% or 200%. Usage: with_xft_dpi.sh DPI COMMAND...
set -euo pipefail
dpi=$1
shift
source "$(dirname "$0")/../tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb 1600x1200
export QT_QPA_PLATFORM=xcb
echo "Xft.dpi: $dpi" | xrdb -merge
"$@"
