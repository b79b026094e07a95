#!/usr/bin/env bash
# Runs the tests of the GTK backend (ctest label "gtk") on an X server of their own: one Xvfb on
# a free display number, stopped on the way out. Builds only what the dev preset builds.
#
# GTK draws with its cairo renderer here: Xvfb's software GL drops text underlines (the menu's
# mnemonics) and the tests compare pixels exactly.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v Xvfb >/dev/null || { echo "test-gtk: Xvfb is missing (scripts/setup.sh installs it)" >&2; exit 1; }

cmake --preset dev >/dev/null
cmake --build --preset dev

# A free display number; another Xvfb may take the same one meanwhile, so try the next then.
xvfb=""
for n in $(seq 90 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
    xvfb=$pid number=$n
    break
  fi
  kill "$pid" 2>/dev/null || true
done
[ -n "$xvfb" ] || { echo "test-gtk: Xvfb did not start on any free display" >&2; exit 1; }
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT

export DISPLAY=":$number" AFXKIT_TEST_DISPLAY=1 GSK_RENDERER=cairo
unset WAYLAND_DISPLAY
# One test at a time: they share the screen and its pointer.
ctest --preset dev -L gtk -j 1 "$@"
