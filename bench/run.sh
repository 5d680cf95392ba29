#!/usr/bin/env bash
# Builds Quorvel's default preset (build/default, release with debug info) and runs the
# benchmarks: each figure beside its floor, measured in one run, interleaved, as a table of
# medians and ratios. Headless (offscreen); not part of the test suite.
#   bash bench/run.sh [--runs N] [--only start-up|launch|re-list]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

bash tools/deps.sh run
cmake --preset default >/dev/null
cmake --build build/default --target bench_run --parallel "$(nproc)" >/dev/null

export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
cpu=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
memory=$(awk '/^MemTotal:/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
echo "Machine: $(nproc) cores, ${cpu:-unknown CPU}, $memory of memory"
build/default/bench/bench_run "$@"
