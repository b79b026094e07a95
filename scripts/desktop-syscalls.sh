#!/usr/bin/env bash
# The system calls that publishing top-level windows to the shared desktop costs: runs the
# desktop benchmark (create, show and destroy N windows; 1,000 unless told) under `strace -c`
# in a private runtime directory and prints the summary. Build the benchmark first (any preset;
# BUILD names the build directory, build/dev unless told).
set -eu
count=${1:-1000}
build=${BUILD:-build/dev}
bench="$build/bench/desktop/bench_desktop_publish"
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 700 "$dir"
XDG_RUNTIME_DIR="$dir" strace -f -c -o "$dir/summary.txt" "$bench" "$count"
cat "$dir/summary.txt"
