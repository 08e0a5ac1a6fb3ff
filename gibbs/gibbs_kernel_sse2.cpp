// The Gibbs sampler's kernels on SSE2, the x86-64 baseline: built wherever
// the compiler targets x86 with SSE2, run without asking the CPU.  At most
// 16 chains: 4 vectors of two halves each fill half the registers.
#include "gibbs_kernels.h"

#if ISING_COMPILING_FOR_SSE2

#include "simd_math_sse2.h"
#include "gibbs_kernel_body.h"

namespace ising {

namespace {
const GibbsKernelSet sse2Kernels{{gibbsKernelOf<MathSse2, 4>(), gibbsKernelOf<MathSse2, 2>(),
                                  gibbsKernelOf<MathSse2, 1>(), {0, nullptr}}, &streamWordsInLanes<SimdSse2>};
}

const GibbsKernelSet* gibbsKernelsSse2() { return &sse2Kernels; }

}  // namespace ising

#else

namespace ising {
const GibbsKernelSet* gibbsKernelsSse2() { return nullptr; }
}  // namespace ising

#endif
