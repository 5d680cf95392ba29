#!/usr/bin/env bash
# Builds Quorvel with warnings as errors and runs the whole test suite: the headless tests and,
# on an Xvfb server started here and stopped afterwards, the tests that need real windows.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

bash tools/deps.sh test
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"

# A display of our own: Xvfb picks a free number and writes it to us.
number=$(mktemp)
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 200); do [[ -s $number ]] && break; sleep 0.05; done
[[ -s $number ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$number")"

ctest --preset ci -j "$(nproc)"

# The same headless suite under the address and undefined-behaviour sanitizers, then a bounded
# fuzzing run on reading quorvel.ini. Any of these failing fails the whole command.
bash tools/asan.sh
bash tools/fuzz.sh

# The Windows build: cross-built with MinGW, its suite run under Wine, the zip made and started.
bash tools/windows.sh
