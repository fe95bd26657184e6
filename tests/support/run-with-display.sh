#!/bin/sh
# Runs a command on a private virtual X display of its own, which is stopped afterwards.
# Usage: run-with-display.sh <program> [arguments...]
# KORVALIN_SCREEN_SIZE (width x height, 1600x1200 when unset) sets the size of the display's screen.
# KORVALIN_WINDOW_MANAGER names a window manager (openbox) to run on the display before the program starts.
set -eu
. "$(dirname "$0")/need-program.sh"
need Xvfb xvfb
need xprop x11-utils
case "${KORVALIN_WINDOW_MANAGER:-}" in
    "") ;;
    openbox) need openbox openbox ;;
    *) need "$KORVALIN_WINDOW_MANAGER" "the package of $KORVALIN_WINDOW_MANAGER" ;;
esac
work=$(mktemp -d)
xvfb=
wm=
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; [ -n "$xvfb" ] && wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# Xvfb picks a free display number itself; when several start at once, one may lose the race for a
# number and exit, so a server that ends before it reports its display is started again.
attempt=0
while [ ! -s "$work/display" ] && [ "$attempt" -lt 5 ]; do
    attempt=$((attempt + 1))
    Xvfb -displayfd 3 -screen 0 "${KORVALIN_SCREEN_SIZE:-1600x1200}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    tries=0
    while [ ! -s "$work/display" ] && [ "$tries" -lt 200 ] && kill -0 "$xvfb" 2>/dev/null; do
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ ! -s "$work/display" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        xvfb=
    fi
done
[ -s "$work/display" ] || { echo "the virtual display did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
# The framework's windows set and read properties whose atoms a window manager would create; with none
# running they do not exist, the framework passes atom 0 and the X error ends the process. Create them
# here (-noreset keeps them once xprop has disconnected).
for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_STATE _NET_WM_STATE; do
    xprop -root -f "_KORVALIN_$atom" 32a -set "_KORVALIN_$atom" "$atom"
done
if [ -n "${KORVALIN_WINDOW_MANAGER:-}" ]; then
    HOME="$work" "$KORVALIN_WINDOW_MANAGER" --sm-disable >"$work/wm.log" 2>&1 &
    wm=$!
    # A window manager names its check window on the root once it manages the screen. Tests that need one
    # skip on a display without it, so one that does not come up (30 s on a busy machine) fails the run.
    tries=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        if [ "$tries" -ge 600 ] || ! kill -0 "$wm" 2>/dev/null; then
            echo "the window manager $KORVALIN_WINDOW_MANAGER did not start on the display:" >&2
            cat "$work/wm.log" >&2
            exit 1
        fi
        sleep 0.05
        tries=$((tries + 1))
    done
fi
"$@"
