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

// Whether the translation unit being compiled may hold a target's code: the
// one test per target that its kernel units, and its vector header, ask.
// A unit for which it does not hold compiles to a stub returning null, and
// the dispatch falls back to a narrower target.  The AVX2 kernels use fused
// multiply-adds, so that target needs both instruction sets.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ISING_COMPILING_FOR_SSE2 1
#else
#define ISING_COMPILING_FOR_SSE2 0
#endif
#if defined(__AVX2__) && defined(__FMA__)
#define ISING_COMPILING_FOR_AVX2 1
#else
#define ISING_COMPILING_FOR_AVX2 0
#endif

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

// A module's kernel for `target` if this build has it and the CPU runs it:
// each module names the function per target that returns its kernel (or
// null where the build holds none).
template <typename Kernel>
const Kernel* kernelFor(SimdTarget target, const Kernel* (*portable)(), const Kernel* (*sse2)(),
                        const Kernel* (*avx2)())
{
    if (!cpuRunsSimdTarget(target))
        return nullptr;
    switch (target) {
    case SimdTarget::portable: return portable();
    case SimdTarget::sse2: return sse2();
    case SimdTarget::avx2: return avx2();
    }
    return nullptr;
}

}  // namespace ising

#endif
