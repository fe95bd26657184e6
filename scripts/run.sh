#!/usr/bin/env bash
# Sets up a fresh machine, builds the deliverables and starts the standalone program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" app

program="$here/build/app/KorvalinSync_artefacts/Release/Standalone/Korvalin Sync"
echo "VST3 plug-in: $here/build/app/KorvalinSync_artefacts/Release/VST3/Korvalin Sync.vst3"

# The program draws through X11: on a Wayland desktop it needs the desktop's X server (XWayland).
if [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "This Wayland session offers no X display (DISPLAY is not set), and the program draws through X11."
    echo "Turn on XWayland in your desktop (GNOME and KDE run it by default), then start the program again:"
    echo "  \"$program\""
    exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: the program runs on a virtual X display (Xvfb), where no window can be seen."
    echo "Run this from a desktop session to see it. Stop it with Ctrl+C."
    exec xvfb-run -a "$program" "$@"
fi
echo "starting $program"
exec "$program" "$@"
