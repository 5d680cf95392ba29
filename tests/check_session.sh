#!/usr/bin/env bash
# Checks the session every test runs in (with_session_bus.sh), from outside it: a bus that answers
# and is not the caller's, home and runtime folders that are the test's own, empty, and gone
# afterwards with the bus and the services it started; the test's exit status kept; and a process
# the test leaves running named, ended, and failing the test.
# Usage: check_session.sh with_session_bus.sh
set -uo pipefail
session=$1
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
seen=$(mktemp -d)
trap 'rm -rf "$seen"' EXIT

# What a test sees; it also starts the accessibility bus, as Qt's accessibility does. The status
# it ends with, 77, is how a test says it was skipped.
"$session" bash -c '
    echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/address"
    echo "$HOME" >"$1/home"
    echo "$XDG_RUNTIME_DIR" >"$1/runtime"
    ls -A "$HOME" >"$1/content"
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId \
        >"$1/id" 2>&1
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >"$1/a11y" 2>&1
    exit 77' _ "$seen" >"$seen/out" 2>&1
rc=$?
[[ $rc == 77 ]] || fail "the test ended with 77, the session with $rc: $(cat "$seen/out")"
address=$(cat "$seen/address")
[[ -n $address ]] || fail "the test had no session bus"
[[ $address != "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || fail "the test had the caller's bus $address"
grep -q '^ *string "' "$seen/id" || fail "the test's bus did not answer: $(cat "$seen/id")"
grep -q '^ *string "unix:' "$seen/a11y" || fail "no accessibility bus: $(cat "$seen/a11y")"
for folder in home runtime; do
    [[ $(cat "$seen/$folder") != "${HOME:-}" ]] || fail "the test's $folder folder is the caller's home"
    [[ ! -e $(cat "$seen/$folder") ]] || fail "the test's $folder folder is left: $(cat "$seen/$folder")"
done
[[ ! -s $seen/content ]] || fail "the test's home was not empty: $(cat "$seen/content")"
if dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetId >/dev/null 2>&1; then
    fail "the test's bus still answers after it"
fi

# A test that leaves a process running, as a daemon does: the session names it and fails.
"$session" bash -c 'sleep 600 </dev/null >/dev/null 2>&1 & echo $! >"$1/left"' _ "$seen" \
    >"$seen/out" 2>&1
rc=$?
left=$(cat "$seen/left")
[[ $rc != 0 ]] || fail "a test that left process $left running passed"
grep -qx "bash left running: $left sleep 600" "$seen/out" \
    || fail "the process left was not named: $(cat "$seen/out")"
# Ended, it may stay a zombie until its new parent reaps it, with no command line left.
runs() { [[ -n $(tr -d '\0' <"/proc/$1/cmdline" 2>/dev/null) ]]; }
for _ in $(seq 50); do runs "$left" || break; sleep 0.1; done
if runs "$left"; then
    fail "the process left, $left, still runs"
    kill "$left"
fi
exit "$status"
