#!/usr/bin/env bash
# Builds the plug-ins and runs the demo in octave-cli.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null
cd "$root/demo"
octave-cli -q -H --no-window-system --path "${BUILD_DIR:-$root/build}/plugins" ising_demo.m
