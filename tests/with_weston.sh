#!/usr/bin/env bash
# Runs a command on a headless weston compositor of its own, with its own XDG_RUNTIME_DIR and
# socket, as a Wayland desktop would give it: with --xwayland an X server beside it (DISPLAY set,
# as GNOME and KDE do), else Wayland alone (no DISPLAY). weston is stopped afterwards.
# Usage: with_weston.sh [--xwayland] COMMAND...
set -euo pipefail
xwayland=()
if [[ ${1:-} == --xwayland ]]; then
    xwayland=(--xwayland)
    shift
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston=
cleanup() {
    [[ -n $weston ]] && kill "$weston" 2>/dev/null && wait "$weston" 2>/dev/null
    rm -rf "$runtime"
}
trap 'cleanup || true' EXIT
socket=quorvel-test-$$
export XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 "${xwayland[@]}" \
    --log="$runtime/weston.log" >/dev/null 2>&1 &
weston=$!
for _ in $(seq 200); do [[ -S $runtime/$socket ]] && break; sleep 0.05; done
[[ -S $runtime/$socket ]] || { echo "weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket
if [[ ${#xwayland[@]} -gt 0 ]]; then
    # weston starts Xwayland on the first X client; it says which display it listens on.
    for _ in $(seq 200); do grep -q 'xserver listening on display' "$runtime/weston.log" && break; sleep 0.05; done
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" | head -1)
    [[ -n $display ]] || { echo "weston has no X server:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
    export DISPLAY=$display
fi
"$@"
