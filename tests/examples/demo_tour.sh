#!/usr/bin/env bash
# Runs the demo's tour in a private runtime and configuration directory and checks that its
# output shows each subsystem.
set -u
demo=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/runtime"
out="$dir/out.txt"
XDG_RUNTIME_DIR="$dir/runtime" AFXDEMO_CONFIG="$dir/config" "$demo" --tour </dev/null >"$out" 2>"$dir/err.txt"
status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "demo tour: exit status $status"; cat "$dir/err.txt"; exit 1
fi
fail=0
for expected in \
  "history Home \[Counter\]" \
  "counter view saw 5" \
  "&Notes |" \
  "staying on this view" \
  "profile: notes saved; read back" \
  "clipboard: copied" \
  "pasted" \
  "history Home Counter \[Help\]" \
  "primes found in idle time" \
  "frame 2: history Home \[Counter\]" \
  "automation: GetFrameCount answers 2" \
  "automation: frame 2 shows the Counter view" \
  "error: opening .* failed with code" \
  "minimized" \
  "second copy ended with status" \
  "Log Date:" \
  "afxdemo ending"; do
  grep -q -- "$expected" "$out" || { echo "demo tour: missing \"$expected\""; fail=1; }
done
# The menus' update handlers: Save is grayed while the notes are saved and enabled while they
# are not; View > Counter is checked while a counter view is current.
sed -n '/== 4\./,/== 5\./p' "$out" | grep -q 'Save.*(grayed)' ||
  { echo "demo tour: Save is not grayed while the notes are saved"; fail=1; }
sed -n '/== 5\./,/== 6\./p' "$out" | grep 'Save' | grep -vq '(grayed)' ||
  { echo "demo tour: Save is not enabled while the notes are unsaved"; fail=1; }
sed -n '/== 2\./,/== 3\./p' "$out" | grep -q 'Counter \[[0-9]*\] (checked)' ||
  { echo "demo tour: View > Counter carries no check mark"; fail=1; }
# After the second copy, the first frame is restored and in front again.
sed -n '/start a second copy/,/Close frame/p' "$out" | grep -q 'visible active foreground' ||
  { echo "demo tour: the first instance was not brought forward"; fail=1; }
exit $fail
