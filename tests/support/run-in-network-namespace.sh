#!/bin/sh
# Runs a command in a new user, network and mount namespace whose only interface is loopback, up, with
# multicast routed over it: whatever the command multicasts stays inside the namespace. The namespace
# has a resolver configuration of its own naming only 127.0.0.53 (see LocalNameServer.h), so host
# names are looked up inside it too, never at the machine's name server.
# With KORVALIN_NAMESPACE_KEEPS_ROOT=1, run by root, no user namespace is made, so the command keeps root's
# privileges (real-time scheduling among them), which a user namespace never grants.
# Usage: run-in-network-namespace.sh <program> [arguments...]
set -eu
. "$(dirname "$0")/need-program.sh"
need unshare util-linux
need ip iproute2
need mount mount
user="--user --map-root-user"
if [ "${KORVALIN_NAMESPACE_KEEPS_ROOT:-}" = 1 ] && [ "$(id -u)" = 0 ]; then
    user=""
fi
# $user is split into its two options on purpose.
# shellcheck disable=SC2086
exec unshare $user --net --mount -- sh -c '
    ip link set lo up &&
    ip link set lo multicast on &&
    ip route add 224.0.0.0/4 dev lo &&
    resolver=$(mktemp) &&
    echo "nameserver 127.0.0.53" > "$resolver" &&
    mount --bind "$resolver" /etc/resolv.conf &&
    rm -f "$resolver" &&
    exec "$@"' run-in-network-namespace "$@"
