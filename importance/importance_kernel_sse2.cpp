// The importance sampler's kernel on SSE2, the x86-64 baseline: built
// wherever the compiler targets x86 with SSE2, run without asking the CPU.
#include "importance_kernels.h"

#if ISING_COMPILING_FOR_SSE2

#include "simd_sse2.h"
#include "importance_kernel_body.h"

namespace ising {

namespace {
const ImportanceKernel sse2Kernel{&batchEnergiesFast<SimdSse2, 1>, &addBatchMomentsFast<SimdSse2, 4>};
}

const ImportanceKernel* importanceKernelSse2() { return &sse2Kernel; }

}  // namespace ising

#else

namespace ising {
const ImportanceKernel* importanceKernelSse2() { return nullptr; }
}  // namespace ising

#endif
