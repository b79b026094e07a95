#!/usr/bin/env bash
# A second copy of the demo on a display restores and raises the first copy's real window.
# Xvfb has no window manager, so the test minimizes as one would (unmapping the window) and
# covers the first copy with the window of an unrelated demo (a runtime directory of its own).
# Needs the display of scripts/test-gtk.sh; skips (77) without it.
set -euo pipefail
demo=$1
[ -n "${AFXKIT_TEST_DISPLAY:-}" ] || { echo "needs the display of scripts/test-gtk.sh"; exit 77; }
command -v xwininfo >/dev/null || { echo "xwininfo is missing (scripts/setup.sh installs it)"; exit 1; }

work=$(mktemp -d)
first= cover=
trap 'kill $first $cover 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" "$work/other"
export AFXDEMO_CONFIG=$work
XDG_RUNTIME_DIR=$work/run "$demo" >"$work/first.txt" 2>&1 &
first=$!

window() { # window PID: the demo's visible window, once it shows one
  for _ in $(seq 100); do
    w=$(xdotool search --all --onlyvisible --pid "$1" --name '^afxdemo' 2>/dev/null | head -1) || true
    [ -n "$w" ] && { printf '0x%x\n' "$w"; return 0; }
    sleep 0.05
  done
  echo "the demo (pid $1) shows no window" >&2
  return 1
}
mapState() { xwininfo -id "$1" | sed -n 's/^ *Map State: //p'; }
# Top-level windows as xwininfo lists them, the topmost first.
above() { # above A B: A is stacked above B
  xwininfo -root -children | awk -v a="$1" -v b="$2" '$1 == a { print "yes"; exit } $1 == b { exit }' | grep -q yes
}

mine=$(window "$first") || { cat "$work/first.txt"; exit 1; }
XDG_RUNTIME_DIR=$work/other "$demo" >"$work/cover.txt" 2>&1 &
cover=$!
theirs=$(window "$cover") || { cat "$work/cover.txt"; exit 1; }
[ "$theirs" != "$mine" ] || { echo "the two demos were found as one window"; exit 1; }
xdotool windowraise "$theirs"
xdotool windowunmap --sync "$mine"
[ "$(mapState "$mine")" = IsUnMapped ] || { echo "the first copy's window stayed mapped"; exit 1; }
above "$theirs" "$mine" || { echo "the other window is not above the first copy's"; exit 1; }

status=0
XDG_RUNTIME_DIR=$work/run timeout 60 "$demo" >"$work/second.txt" 2>&1 || status=$?
cat "$work/second.txt"
fail=0
[ "$status" -ne 0 ] || { echo "the second copy did not end as a second copy (status 0)"; fail=1; }
for _ in $(seq 100); do [ "$(mapState "$mine")" = IsViewable ] && break; sleep 0.05; done
[ "$(mapState "$mine")" = IsViewable ] ||
  { echo "the first copy's window is $(mapState "$mine") after the second copy"; fail=1; }
above "$mine" "$theirs" || { echo "the first copy's window was not raised above the other"; fail=1; }
kill -0 "$first" || { echo "the first copy ended"; fail=1; }
[ "$fail" -eq 0 ] && echo "the second copy restored and raised the first copy's window"
exit "$fail"
