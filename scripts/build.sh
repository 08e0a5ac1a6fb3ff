#!/usr/bin/env bash
# Configures one of the builds CMakePresets.json describes ($PRESET,
# "default" unless set) into build/ (or $BUILD_DIR) and builds it; further
# arguments go to the build step (e.g. --target NAME).  The plug-ins land
# in build/plugins.  CI=true makes every warning an error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" --preset "${PRESET:-default}" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" "$@"
