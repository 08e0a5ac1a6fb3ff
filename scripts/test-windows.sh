#!/usr/bin/env bash
# Cross-builds the 32-bit Windows modules (*.mexw32), the stand-in host's
# libmx.dll and libmex.dll and the test programs into build-win32/ (or
# $WIN32_BUILD_DIR), then runs the tests under wine: headless, quiet, in a
# temporary wine prefix that is removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WIN32_BUILD_DIR:-$root/build-win32}
"$root/scripts/setup.sh"
"$root/scripts/setup-windows.sh"

PRESET=windows BUILD_DIR=$build "$root/scripts/build.sh"

prefix=$(mktemp -d)
cleanup() {
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
unset DISPLAY WAYLAND_DISPLAY
# Creating the prefix takes a while; do it once, before the timed tests.
wineboot --init >/dev/null 2>&1 || true
ctest --test-dir "$build" --output-on-failure
