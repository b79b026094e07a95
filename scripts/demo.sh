#!/usr/bin/env bash
# Builds the demo and runs it: interactive on a terminal, a scripted tour otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target afxdemo
exec build/dev/examples/afxdemo "$@"
