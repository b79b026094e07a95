#!/usr/bin/env bash
# Builds and runs every test: the dev and asan presets run the whole suite, tsan runs the tests
# of threads, trace and clipboard, a Clang build proves the tree builds warning-free there, a
# consumer program is built against the installed package, clang-tidy finds nothing in the code
# that ships, and the INI reader is fuzzed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
run_preset() {
  local preset=$1
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

run_preset dev
echo "== package"
scripts/check-package.sh
run_preset asan
run_preset tsan
run_preset clang

# clang-tidy over the code that ships, with the checks of .clang-tidy; any finding fails.
echo "== clang-tidy"
run-clang-tidy-14 -p build/clang -j "$jobs" -quiet \
  "^$PWD/(platform|app|frame|thread|clipboard|profile|diag|examples|tools|bench)/"

# A bounded fuzzing run of the INI reader; a crash or a broken invariant fails the script.
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# New inputs go to a scratch corpus; the committed seeds stay as they are. A crashing input is
# kept under build/fuzz/artifacts.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/artifacts
build/fuzz/fuzz/fuzz_ini_file -max_total_time=60 -timeout=10 \
  -artifact_prefix=build/fuzz/artifacts/ "$work" fuzz/corpus/ini
