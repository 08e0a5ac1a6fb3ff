// The exact kernel on AVX2.  The build compiles this file, and only this
// file, for AVX2 (-mavx2); it is entered only after the CPU said it runs
// AVX2.  Compiled without AVX2 (a build that does not set the flag) it
// holds no kernel and the dispatch falls back to SSE2.
#include "exact_kernels.h"

#if defined(__AVX2__)

#include "simd_avx2.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel avx2Kernel{&weighAllStatesFast<SimdAvx2>, &divideTableFast<SimdAvx2>};
}

const ExactKernel* exactKernelAvx2() { return &avx2Kernel; }

}  // namespace ising

#else

namespace ising {
const ExactKernel* exactKernelAvx2() { return nullptr; }
}  // namespace ising

#endif
