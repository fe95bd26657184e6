#!/bin/sh
# Runs a command in a new user and network namespace whose only interface is loopback, up, with
# multicast routed over it: whatever the command multicasts stays inside the namespace.
# Usage: run-in-network-namespace.sh <program> [arguments...]
set -eu
. "$(dirname "$0")/need-program.sh"
need unshare util-linux
need ip iproute2
exec unshare --user --map-root-user --net -- sh -c '
    ip link set lo up &&
    ip link set lo multicast on &&
    ip route add 224.0.0.0/4 dev lo &&
    exec "$@"' run-in-network-namespace "$@"
