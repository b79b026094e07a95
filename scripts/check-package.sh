#!/usr/bin/env bash
# Installs the dev build into a scratch prefix and builds and runs a consumer program against
# it, once through the CMake package and once through pkg-config.
set -euo pipefail
cd "$(dirname "$0")/.."

work=build/package-check
rm -rf "$work"
cmake --install build/dev --prefix "$work/prefix" >/dev/null

cmake -S tests/package -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$PWD/$work/prefix" >/dev/null
cmake --build "$work/cmake"
"$work/cmake/hello"

pcdir="$work/prefix/lib/pkgconfig"
[ -d "$pcdir" ] || pcdir="$(dirname "$(find "$work/prefix" -name afxkit.pc | head -n 1)")"
flags=$(PKG_CONFIG_PATH="$PWD/$pcdir" pkg-config --cflags --libs afxkit)
# The program entry is a static library of its own, linked before the shared libraries.
libdir=$(PKG_CONFIG_PATH="$PWD/$pcdir" pkg-config --variable=libdir afxkit)
c++ -o "$work/hello-pc" tests/package/hello.cpp "$libdir/libafxmain.a" $flags
"$work/hello-pc"
echo "package check: the installed package builds and runs a host program"
