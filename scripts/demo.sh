#!/usr/bin/env bash
# Builds the plug-ins and runs the demo in octave-cli, in the build folder:
# its plot, ising_convergence.png, lands there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null
cd "$build"
octave-cli -q -H --no-window-system --path "$build/plugins" "$root/demo/ising_demo.m"
