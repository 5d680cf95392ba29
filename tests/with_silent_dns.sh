#!/usr/bin/env bash
# Runs a command where every name lookup waits for an answer that never comes, as behind a name
# server that has gone away: in network and mount namespaces of its own (unshare, as the user),
# whose name server is 127.0.0.1, where sockets take every question and never answer. The
# command sees QUORVEL_SILENT_DNS=1. Skips (77) where the system gives no user namespaces.
#   with_silent_dns.sh COMMAND [ARGUMENT]...
set -euo pipefail
if ! unshare -rmn true 2>/dev/null; then
    echo "needs user namespaces (unshare -rmn)"
    exit 77
fi
exec unshare -rmn bash -c '
    set -euo pipefail
    ip link set lo up
    conf=$(mktemp)
    trap "rm -f \"$conf\"; [[ -z \${server:-} ]] || kill \"\$server\" 2>/dev/null || true" EXIT
    echo "nameserver 127.0.0.1" >"$conf"
    mount --bind "$conf" /etc/resolv.conf
    exec 4< <(exec python3 -c "
import socket, sys, time
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((\"127.0.0.1\", 53))
tcp = socket.socket()
tcp.bind((\"127.0.0.1\", 53))
tcp.listen()
print(\"listening\", flush=True)
time.sleep(3600)
")
    server=$!
    read -r -u 4 ready
    [[ $ready == listening ]]
    QUORVEL_SILENT_DNS=1 "$@"
' bash "$@"
