#!/usr/bin/env bash
# Builds the fuzz target with clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer's coverage (the modules and the stand-in host
# instrumented too) into build-fuzz/ (or $FUZZ_BUILD_DIR), then fuzzes every
# plug-in for $FUZZ_SECONDS seconds (60 by default) from the committed
# seed corpus, with leak detection.  New inputs go to a temporary folder;
# a crashing input is kept in the build folder and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
"$root/scripts/setup.sh" clang libclang-rt-14-dev

PRESET=fuzz BUILD_DIR=$build "$root/scripts/build.sh" --target plugin_fuzzer

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/plugin_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=1024 \
  -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$root/tests/fuzz/corpus"
