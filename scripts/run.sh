#!/usr/bin/env bash
# Sets up a fresh machine, builds the deliverables and starts the standalone program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" app

program="$here/build/app/KorvalinSync_artefacts/Release/Standalone/Korvalin Sync"
echo "VST3 plug-in: $here/build/app/KorvalinSync_artefacts/Release/VST3/Korvalin Sync.vst3"
echo "starting $program"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: running on a virtual X display (Xvfb); stop with Ctrl+C"
    exec xvfb-run -a "$program" "$@"
fi
exec "$program" "$@"
