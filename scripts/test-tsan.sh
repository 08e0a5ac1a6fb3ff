#!/usr/bin/env bash
# Runs the tests that start threads under ThreadSanitizer, in build-tsan/
# (or $TSAN_BUILD_DIR): the exact kernels on every thread count against
# the plain pass, the thread policy's team, isingexact's team on every
# step of small models, the Gibbs drivers into both sinks (brimmow's moment
# sums and isingsample's states), isingsample's exact draws, quessit's
# pipeline of chunks and isinginfo's chunks of blocks on every thread
# count, and interrupted calls
# of the plug-ins through the stand-in host.  Any report fails the run.
#
# The bitwise suites up to n = 18 only: the plain reference is slow under
# the sanitizer, and the larger sizes take the same code paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
"$root/scripts/setup.sh"
PRESET=tsan BUILD_DIR=$build "$root/scripts/build.sh" --target unit_tests host_tests vorlane quessit brimmow isingsample isinginfo_exact
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
sizes=FifteenToTwentyFourSpins/ExactKernelsBySize.SameBitsAsPlainOnEveryThreadCount
"$build/tests/unit_tests" --gtest_filter="ExactKernels.*:ThreadLimit.*:RunTeam.*:GibbsStates.*:GibbsKernels.SameBitsAsPlainOnEveryFlavourFromOneToTwentySpins:ExactDraws.*:ImportanceKernels.*:SamplerStop.*:ModelInfo.*:${sizes}/0:${sizes}/1:${sizes}/2:${sizes}/3"
# isingexact's team around its BLAS calls: the BLAS's own threads hand
# their products back through synchronisation the sanitizer cannot see (the
# library is not instrumented), so here the BLAS runs on its caller.
OPENBLAS_NUM_THREADS=1 "$build/tests/unit_tests" --gtest_filter="SplitPartition.SlabsAndThreadsChangeNoBit"
"$build/tests/host/host_tests" --gtest_filter="*Interrupt*"
