#!/usr/bin/env bash
# Builds the asan preset (g++ with the address and undefined-behaviour sanitizers) and runs the
# whole headless suite under it once; the first report of either sanitizer, or a leak, fails it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"

# Stop at the first fault, find leaks, and look for the kinds of misuse ASan leaves off unless
# asked: stack use after return, and globals used before they are constructed.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$src/tests/lsan.supp:print_suppressions=0

ctest --preset asan -L offscreen -j "$(nproc)"
