#!/usr/bin/env bash
# Runs every test against a build instrumented with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/ (or $SANITIZED_BUILD_DIR):
# the C++ tests directly, the Octave suites in octave-cli started with the
# sanitizer runtime preloaded.  Any sanitizer report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZED_BUILD_DIR:-$root/build-asan}
"$root/scripts/setup.sh"
PRESET=sanitized BUILD_DIR=$build "$root/scripts/build.sh"
# Stack traces for UBSan reports and a leak check in every C++ test program;
# the Octave tests set their own options (tests/CMakeLists.txt).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
