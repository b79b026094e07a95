#!/usr/bin/env bash
# Runs the classic example's tour twice in a private runtime and configuration directory, with
# the debug monitor listening: the output must show each part of the program at work, the
# second run must start from the settings the first one saved, and the monitor must have heard
# the program's TRACE messages.
#
#   classic_tour.sh <classic> [<afxdbgmon>]
set -u
classic=$1
monitor=${2:-}
dir=$(mktemp -d)
monitor_pid=
cleanup() {
  [ -n "$monitor_pid" ] && kill "$monitor_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" AFXKIT_BACKEND=headless

if [ -n "$monitor" ]; then
  "$monitor" >"$dir/trace.txt" 2>&1 &
  monitor_pid=$!
  for _ in $(seq 50); do
    [ -n "$(ls -A "$dir/runtime/debug" 2>/dev/null)" ] && break
    sleep 0.1
  done
fi

fail=0
run() {
  "$classic" --tour </dev/null >"$dir/out$1.txt" 2>"$dir/err$1.txt"
  local status=$?
  cat "$dir/out$1.txt"
  if [ "$status" -ne 0 ]; then
    echo "classic tour: run $1 ended with status $status"; cat "$dir/err$1.txt"; fail=1
  fi
}
expect() {
  grep -q -- "$2" "$dir/out$1.txt" || { echo "classic tour: run $1 lacks \"$2\""; fail=1; }
}

run 1
for expected in \
  'frame: "Classic", main window is this frame, instance holds the resources' \
  'restored: view Clock, counter 0, last paste ""' \
  'view: Counter; View menu: Counter (checked), Clock$' \
  'counter: 3; Add one$' \
  'clipboard: copied; counter reset to 0; Paste$' \
  'clipboard: pasted, counter 3' \
  'accelerator: F5 starts the work' \
  'work: Start work (grayed) while working' \
  'work: steps 1 2 3 4 5 reported; Work done: 5 steps' \
  'work: Start work afterwards' \
  'clock: ticked [2-9] times, shows [0-2][0-9]:[0-5][0-9]:[0-6][0-9]' \
  '  copied "Counter: 3"' \
  'paint: the Log view painted its text' \
  'tour: done' \
  'profile: saved view 32772, counter 3 to .*/afxkit Samples/Classic.ini' \
  'Classic ending'; do
  expect 1 "$expected"
done
grep -q '^Counter=3$' "$dir/config/afxkit Samples/Classic.ini" ||
  { echo "classic tour: the settings file lacks Counter=3"; fail=1; }

run 2
expect 2 'restored: view Counter, counter 3, last paste "Counter: 3"'
expect 2 'Classic ending'

if [ -n "$monitor" ]; then
  sleep 0.2
  kill "$monitor_pid" 2>/dev/null
  wait "$monitor_pid" 2>/dev/null
  monitor_pid=
  for expected in 'worker: step 5 of 5' 'log: Work done: 5 steps' 'Classic: saving settings to'; do
    grep -q -- "$expected" "$dir/trace.txt" ||
      { echo "classic tour: the debug monitor did not hear \"$expected\""; fail=1; }
  done
fi
[ "$fail" -eq 0 ] && echo "classic tour: passed"
exit "$fail"
