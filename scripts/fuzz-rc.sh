#!/usr/bin/env bash
# A bounded fuzzing run of the resource compiler's parser: 30 seconds from the committed seeds.
# A crash, a hang or a broken invariant fails the script. New inputs go to a scratch corpus, so
# the committed seeds stay as they are; a failing input is kept under build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_rc_script
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/artifacts
build/fuzz/fuzz/fuzz_rc_script -max_total_time=30 -timeout=10 -max_len=65536 \
  -artifact_prefix=build/fuzz/artifacts/ "$work" fuzz/corpus/rc
