#!/usr/bin/env bash
# Builds the fuzz target with clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer's coverage (the modules and the stand-in host
# instrumented too) into build-fuzz/ (or $FUZZ_BUILD_DIR), then fuzzes all
# three plug-ins for $FUZZ_SECONDS seconds (60 by default) from the committed
# seed corpus, with leak detection.  New inputs go to a temporary folder;
# a crashing input is kept in the build folder and fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
"$root/scripts/setup.sh" clang libclang-rt-14-dev

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
werror=OFF
[ "${CI:-}" = true ] && werror=ON
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DISING_WERROR=$werror \
  -DISING_FUZZ=ON -DISING_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)" --target plugin_fuzzer

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/plugin_fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=1024 \
  -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$root/tests/fuzz/corpus"
