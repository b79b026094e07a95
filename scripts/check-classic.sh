#!/usr/bin/env bash
# Installs the dev build into a scratch prefix, builds examples/classic against it from its
# sources as they are (with GCC and, when present, Clang; any warning fails the build), and
# checks its scripted tour with the installed debug monitor listening.
set -euo pipefail
cd "$(dirname "$0")/.."

work=build/classic-check
rm -rf "$work"
cmake --install build/dev --prefix "$work/prefix" >/dev/null

compilers=(c++)
command -v clang++ >/dev/null && compilers+=(clang++)
for cxx in "${compilers[@]}"; do
  build="$work/$cxx"
  cmake -S examples/classic -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
        -DCMAKE_PREFIX_PATH="$PWD/$work/prefix" >/dev/null
  cmake --build "$build" 2>&1 | tee "$build/build.log"
  if grep -qi "warning" "$build/build.log"; then
    echo "classic check: the build with $cxx gave warnings"; exit 1
  fi
done

tests/examples/classic_tour.sh "$work/c++/classic" "$work/prefix/bin/afxdbgmon"
echo "classic check: examples/classic builds unchanged against the installed package and its tour passes"
