// Which instruction set a fast kernel runs on, chosen at run time.
//
// Every kernel family (one per module) is built for up to three targets:
// portable C++ (any compiler, any architecture), SSE2 (the x86-64
// baseline) and AVX2 (a separate translation unit compiled with -mavx2,
// entered only when the CPU and the operating system support it).  All
// targets of a family give the very same bits as the module's plain code.
//
// Nothing is cached: the CPU is asked on each call, which costs a few
// microseconds under a hypervisor, so modules only ask when the work of
// the call dwarfs that.
#ifndef ISING_CORE_CPU_DISPATCH_H
#define ISING_CORE_CPU_DISPATCH_H

namespace ising {

enum class SimdTarget { portable, sse2, avx2 };

constexpr SimdTarget allSimdTargets[] = {SimdTarget::portable, SimdTarget::sse2, SimdTarget::avx2};

// "portable", "sse2" or "avx2".
const char* simdTargetName(SimdTarget target);

// True when this build can hold code for `target` (x86 only for the SSE2 and
// AVX2 targets) and the CPU running it executes that code.
bool cpuRunsSimdTarget(SimdTarget target);

// The widest target the CPU runs among those this build can hold.
SimdTarget widestSimdTarget();

}  // namespace ising

#endif
