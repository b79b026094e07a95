#!/usr/bin/env bash
# A second copy of the demo started while the first one is stopped (so it cannot answer) must
# say that it could not bring the first one forward, and must not claim that it did.
set -u
demo=$1
dir=$(mktemp -d)
first=
cleanup() {
  if [ -n "$first" ]; then
    kill -CONT "$first" 2>/dev/null
    kill -KILL "$first" 2>/dev/null
    wait "$first" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -m 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime" AFXDEMO_CONFIG="$dir/config"
mkfifo "$dir/in"
"$demo" --interactive <"$dir/in" >"$dir/first.txt" 2>&1 &
first=$!
exec 3>"$dir/in"
for _ in $(seq 100); do
  ls "$dir/runtime/desktop/"*.win >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$dir/runtime/desktop/"*.win >/dev/null 2>&1 || { echo "the first copy published no window"; cat "$dir/first.txt"; exit 1; }

kill -STOP "$first"
timeout 60 "$demo" --interactive </dev/null >"$dir/second.txt" 2>&1
cat "$dir/second.txt"
fail=0
grep -q "was brought to the front" "$dir/second.txt" &&
  { echo "demo second copy: claims the stopped first copy was brought to the front"; fail=1; }
grep -q "could not be brought to the front (error 1460)" "$dir/second.txt" ||
  { echo "demo second copy: does not report the time-out"; fail=1; }
kill -CONT "$first"

# Once the first copy answers again, a second copy brings it forward.
timeout 60 "$demo" --interactive </dev/null >"$dir/third.txt" 2>&1
grep -q "was brought to the front" "$dir/third.txt" ||
  { echo "demo second copy: the running first copy was not brought forward"; cat "$dir/third.txt"; fail=1; }
echo q >&3
exec 3>&-
exit $fail
