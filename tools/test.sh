#!/usr/bin/env bash
# Builds Quorvel with warnings as errors and runs the whole test suite: the headless tests and,
# on an Xvfb server started here and stopped afterwards, the tests that need real windows.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

bash tools/deps.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"

# A display of our own: the first free number from 90 on.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -nolisten tcp -screen 0 1280x1024x24 >/tmp/quorvel-xvfb-$display.log 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"

ctest --preset ci -j "$(nproc)"

# The same headless suite under the address and undefined-behaviour sanitizers, then a bounded
# fuzzing run on reading quorvel.ini. Either one failing fails the whole command.
bash tools/asan.sh
bash tools/fuzz.sh
