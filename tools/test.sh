#!/usr/bin/env bash
# Builds Quorvel with warnings as errors and runs the whole test suite: the headless tests and,
# on an Xvfb server started here and stopped afterwards, the tests that need real windows.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

bash tools/deps.sh test
# The sources laid out as .clang-format says, before anything is built.
bash tools/format.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"

# A display of our own for the tests that need real windows.
source tools/xvfb.sh
trap stop_xvfb EXIT
start_xvfb

ctest --preset ci -j "$(nproc)"

# The same headless suite under the address and undefined-behaviour sanitizers, then a bounded
# fuzzing run on reading quorvel.ini. Any of these failing fails the whole command.
bash tools/asan.sh
bash tools/fuzz.sh

# The arm64 build for Raspberry Pi and other boards: cross-built, its whole suite run under
# qemu-user, and its Debian package made.
bash tools/arm64.sh

# The Windows build: cross-built with MinGW, its suite run under Wine, the zip made and started.
bash tools/windows.sh
