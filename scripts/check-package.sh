#!/usr/bin/env bash
# The package as its users meet it. Builds the release tree, installs it into a scratch prefix,
# and builds the README's host program exactly as the README shows it (its hello.cpp, its
# CMakeLists.txt, its pkg-config command line), once through find_package and once through
# pkg-config; the runnable variant in tests/package is built the same ways and run. Then makes
# the Debian packages, installs them on the machine (as root; elsewhere into a scratch root),
# and does the same again from the system's paths, with nothing pointing at the build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
work=$top/build/package-check
rm -rf "$work"
mkdir -p "$work"
jobs=$(nproc)

# The fenced blocks of the README's "A host program" section, in order: the program, its
# CMakeLists.txt and the pkg-config command line.
readme_block() {
  awk -v want="$1" '
    /^## / { inside = ($0 == "## A host program") }
    inside && /^```/ { if (open) { open = 0; next } n++; open = 1; next }
    inside && open && n == want { print }' README.md
}
readme=$work/readme
variant=$work/variant
mkdir -p "$readme" "$variant"
readme_block 1 >"$readme/hello.cpp"
readme_block 2 >"$readme/CMakeLists.txt"
pkgconfig_line=$(readme_block 3)
cp tests/package/hello.cpp "$variant/hello.cpp"
cp "$readme/CMakeLists.txt" "$variant/CMakeLists.txt"
for f in "$readme/hello.cpp" "$readme/CMakeLists.txt"; do
  [ -s "$f" ] || { echo "package check: the README has no $(basename "$f") block"; exit 1; }
done
[[ $pkgconfig_line == *pkg-config* ]] || { echo "package check: no pkg-config line"; exit 1; }

# consumer LABEL DIR PKG_CONFIG_PATH [cmake arguments...]: both builds of one program, each
# run when it is the runnable variant. An empty PKG_CONFIG_PATH means the system's own paths.
consumer() {
  local label=$1 dir=$2 pcpath=$3
  shift 3
  cmake -S "$dir" -B "$dir/build-$label" -G Ninja "$@" >/dev/null
  cmake --build "$dir/build-$label" >/dev/null
  (
    cd "$dir"
    if [ -n "$pcpath" ]; then export PKG_CONFIG_PATH=$pcpath; else unset PKG_CONFIG_PATH; fi
    eval "${pkgconfig_line/-o hello/-o build-$label/hello-pc}"
  )
  if [ "$dir" = "$variant" ]; then
    "$dir/build-$label/hello" | grep -q "hello from the first view"
    "$dir/build-$label/hello-pc" | grep -q "hello from the first view"
  fi
  echo "package check ($label): $(basename "$dir") builds with find_package and pkg-config"
}

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" >/dev/null

# 1. The installed tree, under a prefix of its own.
prefix=$work/prefix
cmake --install build/release --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name afxkit.pc | head -n 1)")
for dir in "$readme" "$variant"; do
  consumer prefix "$dir" "$libdir" -DCMAKE_PREFIX_PATH="$prefix"
done
# The installed tool finds its libraries by itself.
"$prefix/bin/afxdbgmon" --help >/dev/null
echo "package check (prefix): the installed afxdbgmon starts"

# 2. The Debian packages.
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs" >/dev/null
cpack --preset package >/dev/null
debs=(build/package/libafxkit*.deb)
for deb in "${debs[@]}"; do
  dpkg-deb --info "$deb" >/dev/null
  echo "package check (deb): $(basename "$deb")"
done
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  names=()
  for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done
  trap 'dpkg --purge "${names[@]}" >/dev/null 2>&1 || true' EXIT
  dpkg -i "${debs[@]}" >/dev/null
  for dir in "$readme" "$variant"; do
    consumer system "$dir" ""
  done
  afxdbgmon --help >/dev/null
  echo "package check (deb): installed on the system; afxdbgmon starts from the system's path"
else
  root=$work/root
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
  pcdir=$(dirname "$(find "$root" -name afxkit.pc | head -n 1)")
  for dir in "$readme" "$variant"; do
    consumer debroot "$dir" "$pcdir" -DCMAKE_PREFIX_PATH="$root/usr"
  done
fi
echo "package check: the packages build and run host programs"
