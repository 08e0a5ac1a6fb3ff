// The exact kernel on SSE2, the x86-64 baseline: built wherever the
// compiler targets x86 with SSE2, run without asking the CPU.
#include "exact_kernels.h"

#if ISING_COMPILING_FOR_SSE2

#include "simd_sse2.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel sse2Kernel = exact_kernel::exactKernelOf<SimdSse2>();
}

const ExactKernel* exactKernelSse2() { return &sse2Kernel; }

}  // namespace ising

#else

namespace ising {
const ExactKernel* exactKernelSse2() { return nullptr; }
}  // namespace ising

#endif
