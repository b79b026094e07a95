#!/usr/bin/env bash
# Runs the demo's tour in a private runtime and configuration directory and checks that its
# output shows each subsystem; then runs it again on the same settings, which must start from
# the saved state and leave it as it was.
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
  "remote client: GetFrameCount answers 2" \
  "remote client: the first frame comes back as the same object" \
  "the automation client ended with status 0" \
  "error: opening .* failed with code" \
  "options: the greeting reads \"Hello, Ada!\"" \
  "options: refused (\"Enter an integer between 1 and 100.\"); the dialog stays open with the focus on the count" \
  "options: saved; read back name \"Ada\", worker counts to 5, not traced, speed 2, priority Below normal" \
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
# The status bar: ready at the start, then its progress pane follows the worker's values one by
# one, and is drawn full once the worker is done.
sed -n '/== 2\./,/== 3\./p' "$out" | grep -q 'status bar: "Ready", progress 0 of 5, pane 0% filled' ||
  { echo "demo tour: the status bar does not start ready and empty"; fail=1; }
[ "$(sed -n '/== 3\./,/== 4\./p' "$out" | grep -o 'progress pane at [0-9] of 5' | tr -d '\n')" = \
  "progress pane at 1 of 5progress pane at 2 of 5progress pane at 3 of 5progress pane at 4 of 5progress pane at 5 of 5" ] ||
  { echo "demo tour: the progress pane did not follow the worker"; fail=1; }
sed -n '/== 3\./,/== 4\./p' "$out" | grep -q 'status bar: "Worker: done", progress 5 of 5, pane 100% filled' ||
  { echo "demo tour: the progress pane is not full when the worker is done"; fail=1; }
# After the second copy, the first frame is restored and in front again.
sed -n '/start a second copy/,/Close frame/p' "$out" | grep -q 'visible active foreground' ||
  { echo "demo tour: the first instance was not brought forward"; fail=1; }
# Copy puts the note itself on the clipboard, not a description of the view.
grep -q 'clipboard: copied "hello from afxkit"' "$out" ||
  { echo "demo tour: Copy did not copy the note"; fail=1; }
notes() { grep -i '^ *notes *=' "$dir/config/afxdemo.ini"; }
first=$(notes)
XDG_RUNTIME_DIR="$dir/runtime" AFXDEMO_CONFIG="$dir/config" "$demo" --tour </dev/null \
  >"$dir/again.txt" 2>&1 || { echo "demo tour: the second run failed"; fail=1; }
second=$(notes)
[ -n "$first" ] && [ "$first" = "$second" ] ||
  { echo "demo tour: the saved note changed from \"$first\" to \"$second\" between runs"; fail=1; }
exit $fail
