#!/bin/sh
# Runs a command in a new user, network and mount namespace whose only interface is loopback, up, with
# multicast routed over it: whatever the command multicasts stays inside the namespace. The namespace
# has a resolver configuration of its own naming only 127.0.0.53 (see LocalNameServer.h), so host
# names are looked up inside it too, never at the machine's name server.
# Usage: run-in-network-namespace.sh <program> [arguments...]
set -eu
. "$(dirname "$0")/need-program.sh"
need unshare util-linux
need ip iproute2
need mount mount
exec unshare --user --map-root-user --net --mount -- sh -c '
    ip link set lo up &&
    ip link set lo multicast on &&
    ip route add 224.0.0.0/4 dev lo &&
    resolver=$(mktemp) &&
    echo "nameserver 127.0.0.53" > "$resolver" &&
    mount --bind "$resolver" /etc/resolv.conf &&
    rm -f "$resolver" &&
    exec "$@"' run-in-network-namespace "$@"
