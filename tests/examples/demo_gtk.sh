#!/usr/bin/env bash
# The demo on a display, driven through the X server as a person would: its window opens,
# Ctrl+N makes a second one, and File > Exit (Alt+F, then X) ends the program with status 0.
# Needs the display of scripts/test-gtk.sh; skips (77) without it.
set -euo pipefail
demo=$1
[ -n "${AFXKIT_TEST_DISPLAY:-}" ] || { echo "needs the display of scripts/test-gtk.sh"; exit 77; }

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
AFXDEMO_CONFIG=$work XDG_RUNTIME_DIR=$work/run "$demo" >"$work/out.txt" 2>&1 &
pid=$!

windows() { xdotool search --onlyvisible --pid "$pid" --name '^afxdemo' 2>/dev/null | wc -l; }
await() { # await COUNT: until the demo shows that many windows, for at most five seconds
  for _ in $(seq 100); do [ "$(windows)" -eq "$1" ] && return 0; sleep 0.05; done
  echo "expected $1 windows, the demo shows $(windows)"; cat "$work/out.txt"; exit 1
}

await 1
first=$(xdotool search --onlyvisible --pid "$pid" --name '^afxdemo' | head -1)
# No window manager hands out the focus here: give it as one would on a click.
xdotool mousemove --window "$first" 200 150 windowfocus --sync "$first"
sleep 0.2
xdotool key ctrl+n
await 2
xdotool key alt+f
sleep 0.3
xdotool key x
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid"
status=$?
grep -q "on the display" "$work/out.txt" || { echo "the demo did not open its window"; exit 1; }
echo "the demo opened its window, made a second one on Ctrl+N and ended with status $status"
exit "$status"
