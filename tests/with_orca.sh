#!/usr/bin/env bash
# Runs orca_check.py against the program with Orca speaking, on an X server with the openbox window
# manager and a D-Bus session of its own (the accessibility bus starts on it on demand), and stops
# them afterwards. It runs in a mount namespace of its own with a tmpfs of its own on /tmp, where
# all its files go: the drive list shows /tmp as a drive of its own beside /, as on the many systems
# whose /tmp is a tmpfs, so there is another drive to change to. Skips (77) with the reason where
# the machine lacks one of them.
# Usage: with_orca.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
need() { command -v "$1" >/dev/null || { echo "skipped: no $1 (package $2)"; exit 77; }; }
if [[ -z ${QUORVEL_ORCA_TMP:-} ]]; then
    need unshare util-linux
    # Root makes the namespace itself; anyone else needs a user namespace to make it in.
    if [[ $(id -u) == 0 ]]; then
        namespace=(unshare --mount)
    elif unshare --map-root-user --mount true 2>/dev/null; then
        namespace=(unshare --map-root-user --mount)
    else
        echo "skipped: a mount namespace needs root or user namespaces (unshare --map-root-user)"
        exit 77
    fi
    # unshare keeps the namespace's mounts to itself: the tmpfs goes when the test ends.
    exec "${namespace[@]}" bash -c 'mount -t tmpfs -o size=64m tmpfs /tmp &&
        QUORVEL_ORCA_TMP=1 exec "$0" "$@"' "$0" "$@"
fi
need dbus-run-session dbus-daemon
need Xvfb xvfb
need openbox openbox
need xdotool xdotool
need speech-dispatcher speech-dispatcher
[[ -x /usr/lib/speech-dispatcher-modules/sd_generic ]] || { echo "skipped: no sd_generic (package speech-dispatcher)"; exit 77; }
"$python" -c 'import orca.debug' 2>/dev/null || { echo "skipped: no Orca (package orca)"; exit 77; }
[[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ]] || { echo "skipped: no AT-SPI bus (package at-spi2-core)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The session bus, and what it starts (the accessibility bus, which stores that accessibility is
# on in the desktop's settings), keep to the folder made here: nothing goes to the home folder.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory \
    "$here/with_openbox.sh" dbus-run-session -- "$python" "$here/orca_check.py" "$1"
