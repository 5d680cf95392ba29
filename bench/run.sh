#!/usr/bin/env bash
# Builds Quorvel's default preset (build/default, release with debug info) and runs the
# benchmarks: each figure beside its floor, measured in one run, interleaved, as tables of
# medians and ratios. The first table is measured from outside on an Xvfb server started here
# (and stopped afterwards), the second offscreen, inside the programs. Not part of the tests.
# The figures from outside are measured a second time with everything held to two cores.
#   bash bench/run.sh [--runs N] [--only x|start-up|launch|pictures|re-list] [--also NAME=PROGRAM]...
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

bash tools/deps.sh bench
cmake --preset default >/dev/null
cmake --build build/default --target bench_run --parallel "$(nproc)" >/dev/null

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi
# A display of our own, the size of a small desktop.
source tools/xvfb.sh
bus=""
trap 'stop_xvfb
      if [[ -n $bus ]]; then kill "$(cat "$bus/pid")" 2>/dev/null || true; rm -rf "$bus"; fi
      [[ $XDG_RUNTIME_DIR == /tmp/tmp.* ]] && rm -rf "$XDG_RUNTIME_DIR"' EXIT
start_xvfb
# And a session bus of our own, as a desktop has: without one, the first Qt program on the display
# starts one through dbus-launch and leaves it running. This one activates no services.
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

cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}, $memory of memory"
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
build/default/bench/bench_run "$@"
# The figures from outside again with the programs and their X server held to two cores, as on
# a small machine: from here on this shell and all it starts run on the first two.
if (($(nproc) > 2)) && command -v taskset >/dev/null; then
    stop_xvfb
    taskset -pc 0,1 $$ >/dev/null
    start_xvfb
    echo
    echo "The programs and their X server held to 2 cores (taskset -c 0,1):"
    build/default/bench/bench_run "$@" --only x
fi
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
