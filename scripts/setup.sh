#!/usr/bin/env bash
# Installs what building and testing afxkit needs on a Debian machine, if it is missing.
set -euo pipefail

# Build and test tools; cairo, Pango and a fixed font for drawing (so text renders the same on
# every machine); GTK 4 for the display backend; Xvfb, xdotool, xclip, xwininfo and ImageMagick for
# tests on a real X server; Doxygen for the reference; dpkg-dev for the Debian package; Qt 5 as
# the benchmarks' peer; strace to watch the system calls of a durable write.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev libspdlog-dev clang-tidy pkg-config
          libcairo2-dev libpango1.0-dev fonts-dejavu-core libgtk-4-dev
          xvfb xauth xdotool xclip x11-utils imagemagick libxtst-dev doxygen dpkg-dev file qtbase5-dev strace)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
