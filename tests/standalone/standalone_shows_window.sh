#!/usr/bin/env bash
# Starts the standalone program on the display it is given (tests/support/run-with-display.sh) and waits
# for its window to be mapped.
set -u
. "$(dirname "$0")/../support/need-program.sh"
need xwininfo x11-utils
program="$1"
[ -x "$program" ] || { echo "no program at $program"; exit 1; }

work=$(mktemp -d)
export HOME="$work"            # keep the program's settings file out of the real home
export XDG_CONFIG_HOME="$work/.config"
# The window's update check asks a loopback port where nothing listens, never the real service.
export KORVALIN_UPDATE_SERVICE_URL="${KORVALIN_UPDATE_SERVICE_URL:-http://127.0.0.1:9}"
trap 'kill "$app" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$program" >"$work/out.log" 2>&1 &
app=$!

for _ in $(seq 150); do
    if ! kill -0 "$app" 2>/dev/null; then
        echo "the program exited early:"; cat "$work/out.log"; exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"Korvalin Sync"'; then
        xwininfo -root -tree | grep '"Korvalin Sync"' | head -n 1
        if command -v import >/dev/null && [ -n "${KORVALIN_SCREENSHOT:-}" ]; then
            sleep 1; import -window root "$KORVALIN_SCREENSHOT"
        fi
        exit 0
    fi
    sleep 0.2
done

echo "no window named \"Korvalin Sync\" appeared"; cat "$work/out.log"; exit 1
