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
bus=""
trap 'stop_xvfb
      if [[ -n $bus ]]; then kill "$(cat "$bus/pid")" 2>/dev/null || true; rm -rf "$bus"; fi' EXIT
start_xvfb
# And a session bus of our own, as a desktop has: without one, libdbus starts one for each X
# display through dbus-launch, which notes it in the home folder and leaves it running. This one
# activates no services.
bus=$(mktemp -d)
cat >"$bus/session.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --config-file="$bus/session.conf" --fork --print-address=1 \
    --print-pid=3 3>"$bus/pid")
export DBUS_SESSION_BUS_ADDRESS

ctest --preset ci -j "$(nproc)"

# The same headless suite under the address and undefined-behaviour sanitizers, then a bounded
# fuzzing run on reading quorvel.ini. Any of these failing fails the whole command.
bash tools/asan.sh
bash tools/fuzz.sh

# The Windows build: cross-built with MinGW, its suite run under Wine, the zip made and started.
bash tools/windows.sh
