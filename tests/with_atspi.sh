#!/usr/bin/env bash
# Runs atspi_check.py against the program on a D-Bus session of its own, where the AT-SPI bus
# starts on demand as on a desktop. Skips (77) with the reason where the machine has no AT-SPI.
# Usage: with_atspi.sh QUORVEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
command -v dbus-run-session >/dev/null || { echo "skipped: no dbus-run-session (package dbus-daemon)"; exit 77; }
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: no pyatspi (package python3-pyatspi)"; exit 77; }
[[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ]] || { echo "skipped: no AT-SPI bus (package at-spi2-core)"; exit 77; }
[[ -n ${DISPLAY:-} ]] || { echo "skipped: no X server in DISPLAY"; exit 77; }
exec dbus-run-session -- "$python" "$here/atspi_check.py" "$1"
