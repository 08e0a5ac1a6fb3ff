#!/usr/bin/env bash
# Configures and builds the plug-ins and the tests into build/ (or $BUILD_DIR).
# The plug-ins land in build/plugins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DISING_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
