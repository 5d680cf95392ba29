#!/usr/bin/env bash
# What differs between systems lives in runtime/ and desktop/ only: no other layer of the
# program tests which system it is built for. Prints each line that does, and fails if there is
# one.
set -euo pipefail
src=${1:?source folder}
cd "$src"
found=$(grep -rnE '\b(Q_OS_[A-Z0-9]+|_WIN32|_WIN64|__linux__|__unix__|__APPLE__|_MSC_VER)\b' \
    --include='*.cpp' --include='*.h' main.cpp core controls windows art || true)
if [[ -n $found ]]; then
    echo "platform tests outside runtime/ and desktop/:"
    echo "$found"
    exit 1
fi
echo "platform code only in runtime/ and desktop/"
