#!/usr/bin/env bash
# Runs atspi_check.py against the program on an X server of its own, on the session bus the suite
# gives each test (with_session_bus.sh), where the AT-SPI bus starts on demand as on a desktop.
# Skips (77) with the reason where the machine has no AT-SPI.
# Usage: with_atspi.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus: run under with_session_bus.sh" >&2; exit 1; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: no pyatspi (package python3-pyatspi)"; exit 77; }
[[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ]] || { echo "skipped: no AT-SPI bus (package at-spi2-core)"; exit 77; }
command -v Xvfb >/dev/null || { echo "skipped: no Xvfb (package xvfb)"; exit 77; }
# An X server of its own: the check types on the keyboard, and the keys go to whichever window
# has the focus, which on a display shared with other tests may be theirs.
source "$here/../tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb
# The bus started before this display: the services it starts, the AT-SPI bus and the registry
# that types the keys among them, are to use this one, as a desktop session tells its bus.
dbus-update-activation-environment DISPLAY
"$python" "$here/atspi_check.py" "$1"
