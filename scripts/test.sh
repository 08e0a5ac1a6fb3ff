#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then runs the
# GoogleTest suite of the core and the Octave suites of the plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
