#!/usr/bin/env bash
# Builds Quorvel (installing what is missing) and starts it in the directory this is called from,
# which is where it looks for quorvel.ini and the dukemaps folder.
set -euo pipefail
here=$PWD
src=$(cd "$(dirname "$0")/.." && pwd)

bash "$src/tools/deps.sh" run
cmake --preset default -S "$src" >/dev/null
cmake --build "$src/build/default" --target quorvel

# Without a display Quorvel says so itself, in one line, and exits with status 1.
cd "$here"
exec "$src/build/default/quorvel"
