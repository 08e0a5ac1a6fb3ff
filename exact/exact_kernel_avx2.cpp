// The exact kernel on AVX2 and FMA.  The build compiles this file, and only
// this file, for them (-mavx2 -mfma); it is entered only after the CPU said
// it runs both.  Compiled without them (a build that does not set the
// flags) it holds no kernel and the dispatch falls back to SSE2.
#include "exact_kernels.h"

#if ISING_COMPILING_FOR_AVX2

#include "simd_avx2.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel avx2Kernel = exact_kernel::exactKernelOf<SimdAvx2>();
}

const ExactKernel* exactKernelAvx2() { return &avx2Kernel; }

}  // namespace ising

#else

namespace ising {
const ExactKernel* exactKernelAvx2() { return nullptr; }
}  // namespace ising

#endif
