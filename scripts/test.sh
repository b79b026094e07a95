#!/usr/bin/env bash
# Builds and runs every test: the dev and asan presets run the whole suite, tsan runs the tests
# of threads, trace, clipboard, profiles and the application loop, a Clang build proves the tree
# builds warning-free there, the GTK backend's tests run on an X server of their own, the
# installed package and the Debian packages build and run a consumer program, a classic program
# builds unchanged against the installed package and runs its tour, clang-tidy finds
# nothing in the code that ships, the INI reader and the resource-script parser are fuzzed, and
# the API reference is made without a warning.
#
# Each step prints one heading line and its summary; its full output goes to build/logs/<step>.log,
# which a failing step names and shows the end of. The last line counts the tests run by ctest
# and the checks run by the other steps: "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
jobs=$(nproc)
passed=0
failed=0
failures=()

# Adds a finished step's outcome to the totals: a ctest step counts its tests, any other step
# counts as one check.
tally() {
  local name=$1 status=$2 log=$logs/$1.log summary
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    # A step that failed after its tests all passed still counts as a failure.
    ((status != 0 && BASH_REMATCH[1] == 0)) && failed=$((failed + 1))
  elif ((status == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
  if ((status == 0)); then
    printf '   ok %s\n' "${summary:-$(tail -n 1 "$log")}"
  else
    failures+=("$name")
    printf '   FAILED (status %d); the whole log is %s\n' "$status" "$log"
    if [ -n "$summary" ]; then
      # ctest's own list of the failed tests.
      sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
        sed 's/^/   | /'
    else
      grep -E 'error|Error|FAILED|failed' "$log" | tail -n 15 | sed 's/^/   | /'
      tail -n 10 "$log" | sed 's/^/   | /'
    fi
  fi
}

# step NAME COMMAND...: runs a step in the foreground.
step() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@" >"$logs/$name.log" 2>&1
  tally "$name" $?
  echo "   ($((SECONDS - start)) s)"
}

# A preset's configure, build and tests.
preset() {
  local p=$1
  cmake --preset "$p" && cmake --build --preset "$p" -j "$jobs" && ctest --preset "$p" -j "$jobs"
}

# The presets after dev are independent of each other: they run side by side, each with its own
# log, and are reported in order once all have ended.
parallel_presets() {
  local pids=() p start=$SECONDS
  for p in "$@"; do
    preset "$p" >"$logs/$p.log" 2>&1 &
    pids+=($!)
  done
  local i=0
  for p in "$@"; do
    wait "${pids[$i]}"
    local status=$?
    echo "== $p"
    tally "$p" $status
    echo "   ($((SECONDS - start)) s since the three started)"
    i=$((i + 1))
  done
}

tidy() {
  # clang-tidy prints "N warnings generated." for the warnings it filters out; a finding is a
  # diagnostic naming a file of ours, and fails the step.
  run-clang-tidy-14 -p build/clang -j "$jobs" -quiet \
    "^$PWD/(platform|app|frame|thread|clipboard|profile|diag|examples|tools|bench)/"
  local status=$?
  # Findings come coloured; the colour codes are dropped before they are counted.
  local findings
  findings=$(sed 's/\x1b\[[0-9;]*m//g' "$logs/clang-tidy.log" | grep -E '^/.*: (warning|error):')
  if [ -n "$findings" ]; then
    echo "$findings"
    echo "$(grep -c . <<<"$findings") findings"
    return 1
  fi
  ((status == 0)) && echo "clang-tidy: no findings"
  return $status
}

fuzz_ini() {
  cmake --preset fuzz && cmake --build --preset fuzz -j "$jobs" || return 1
  # New inputs go to a scratch corpus; the committed seeds stay as they are. A crashing input
  # is kept under build/fuzz/artifacts.
  local work
  work=$(mktemp -d)
  mkdir -p build/fuzz/artifacts
  build/fuzz/fuzz/fuzz_ini_file -max_total_time=60 -timeout=10 \
    -artifact_prefix=build/fuzz/artifacts/ "$work" fuzz/corpus/ini
  local status=$?
  rm -rf "$work"
  return $status
}

step setup scripts/setup.sh
step dev preset dev
# The GTK backend's tests on an X server of their own (they skip in the presets' runs).
step gtk scripts/test-gtk.sh
parallel_presets asan tsan clang
step package scripts/check-package.sh
# A program written the classic way, built unchanged against the installed package.
step classic scripts/check-classic.sh
step clang-tidy tidy
step fuzz-ini fuzz_ini
step fuzz-rc scripts/fuzz-rc.sh
# The API reference: every public class and function documented, no Doxygen warning.
step docs cmake --build --preset dev --target docs

echo "== result"
if ((${#failures[@]})); then
  echo "failed steps: ${failures[*]}"
fi
echo "$passed passed, $failed failed"
((failed == 0 && ${#failures[@]} == 0))
