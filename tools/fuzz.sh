#!/usr/bin/env bash
# Fuzzes the reading of quorvel.ini at start-up for a bounded time: builds the fuzz preset (clang,
# libFuzzer, address and undefined-behaviour sanitizers) and runs fuzz_config from the seeds in
# tests/fuzz/corpus. Exits non-zero, with the input that broke it, when the fuzzer finds a fault.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
seconds=${QUORVEL_FUZZ_SECONDS:-30}

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed, so the fuzzer does not run (tools/deps.sh test installs it)."
    exit 0
fi
# clang without its libFuzzer runtime cannot link the target at all.
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1; then
    echo "fuzz: clang++ has no libFuzzer runtime (Debian: libclang-rt-14-dev), so the fuzzer does not run."
    exit 0
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=$src/build/fuzz
# New inputs the fuzzer finds are kept here, so that a later run starts where this one stopped.
found=$build/found
crashes=$build/crashes
mkdir -p "$found" "$crashes"
log=$build/fuzz.log

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$src/tests/lsan.supp:print_suppressions=0

# The target changes into its own start folders, so every path it is given is absolute.
status=0
"$build/tests/fuzz/fuzz_config" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$found" "$src/tests/fuzz/corpus" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")

if [[ $status -ne 0 ]]; then
    tail -n 40 "$log"
    echo "fuzz: FAILED (exit $status) after ${runs:-an unknown number of} executions; the input is in $crashes/, the whole log in $log"
    exit 1
fi
if [[ -z $runs ]]; then
    tail -n 20 "$log"
    echo "fuzz: the fuzzer ended without its statistics; see $log"
    exit 1
fi
echo "fuzz: fuzz_config ran $runs executions in ${seconds} s and found nothing ($(ls "$found" | wc -l) inputs kept in $found)."
