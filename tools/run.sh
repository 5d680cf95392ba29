#!/usr/bin/env bash
# Builds Quorvel (installing what is missing) and starts it in the directory this is called from,
# which is where it looks for quorvel.ini and the dukemaps folder.
set -euo pipefail
here=$PWD
src=$(cd "$(dirname "$0")/.." && pwd)

bash "$src/tools/deps.sh" run
cmake --preset default -S "$src" >/dev/null
cmake --build "$src/build/default" --target quorvel

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display to show Quorvel on: run it as 'xvfb-run bash $0', or with QT_QPA_PLATFORM=vnc to reach it with a VNC viewer." >&2
    exit 1
fi
cd "$here"
exec "$src/build/default/quorvel"
