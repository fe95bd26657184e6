#!/bin/sh
# Runs a command on a private virtual X display of its own, which is stopped afterwards.
# Usage: run-with-display.sh <program> [arguments...]
set -eu
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
tries=0
while [ ! -s "$work/display" ] && [ "$tries" -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
[ -s "$work/display" ] || { echo "the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
# The framework's windows set and read properties whose atoms a window manager would create; with none
# running they do not exist, the framework passes atom 0 and the X error ends the process. Create them
# here (-noreset keeps them once xprop has disconnected).
for atom in WM_PROTOCOLS WM_STATE _NET_WM_STATE; do
    xprop -root -f "_KORVALIN_$atom" 32a -set "_KORVALIN_$atom" "$atom"
done
"$@"
