#!/usr/bin/env bash
# Builds Quorvel with warnings as errors and runs the whole test suite: the headless tests and,
# on an Xvfb server started here and stopped afterwards, the tests that need real windows.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

# Every process this command starts carries this mark (tools/leftovers.sh): at the end none may
# be left running, a session bus, an X server, a compositor, a window manager, Wine's server, the
# program or a game, and the command fails naming each that is.
source tools/leftovers.sh
source tools/xvfb.sh
QUORVEL_TEST_RUN=$$.$EPOCHREALTIME
export QUORVEL_TEST_RUN
finish() {
    local status=$?
    stop_xvfb
    stop_leftovers "QUORVEL_TEST_RUN=$QUORVEL_TEST_RUN" "the test command" || status=1
    exit "$status"
}
trap finish EXIT

bash tools/deps.sh test
# The sources laid out as .clang-format says, before anything is built.
bash tools/format.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$(nproc)"

# A display of our own for the tests that need real windows. Each test has a session bus, a
# home and a runtime folder of its own (tests/with_session_bus.sh), whatever this shell has.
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
