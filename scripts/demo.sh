#!/usr/bin/env bash
# Builds the demo and runs it: its window when a display is reachable (WAYLAND_DISPLAY or
# DISPLAY); without one, interactive on a terminal and a scripted tour otherwise. --tour runs
# the tour in any case, on screen when there is a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target afxdemo
exec build/dev/examples/afxdemo "$@"
