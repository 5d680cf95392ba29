#!/usr/bin/env bash
# Runs one test as in a desktop session of its own, whatever the caller's: a D-Bus session bus
# started here (the services it starts on demand, the accessibility bus among them, start on it),
# and a home and runtime folder of its own, empty, removed afterwards. Without a bus address libdbus
# would start one through dbus-launch, which waits for ever on an X display that never answers and
# outlives the test; and what the caller's home holds (settings, caches, the files of such a bus)
# would change what the test sees. Afterwards the bus is stopped, and the test fails, naming
# them, if any process it started is still running.
# Usage: with_session_bus.sh COMMAND...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/leftovers.sh"
command -v dbus-daemon >/dev/null || { echo "no dbus-daemon (package dbus-daemon)" >&2; exit 1; }
test=$(basename "$1")

own=$(mktemp -d)
# Every process the test starts carries this mark, by which the ones it left are found.
export QUORVEL_TEST_CASE=$own
export HOME=$own/home XDG_RUNTIME_DIR=$own/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"

bus=
finish() {
    local status=$?
    # What the bus started on demand, the accessibility bus among them, ends once it has gone.
    if [[ -n $bus ]]; then
        kill "$bus" 2>/dev/null || true
        wait "$bus" 2>/dev/null || true
    fi
    stop_leftovers "QUORVEL_TEST_CASE=$own" "$test" || status=1
    rm -rf "$own"
    exit "$status"
}
trap finish EXIT

dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    --print-address=3 3>"$own/address" >/dev/null 2>"$own/bus.log" &
bus=$!
for _ in $(seq 200); do [[ -s $own/address ]] && break; sleep 0.05; done
[[ -s $own/address ]] || { echo "dbus-daemon did not start:" >&2; cat "$own/bus.log" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$own/address")
export DBUS_SESSION_BUS_ADDRESS
"$@"
