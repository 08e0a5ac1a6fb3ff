// The importance sampler's kernel on AVX2.  The build compiles this file
// for AVX2 (-mavx2); it is entered only after the CPU said it runs AVX2.
// Compiled without AVX2 it holds no kernel and the dispatch falls back.
#include "importance_kernels.h"

#if defined(__AVX2__)

#include "simd_avx2.h"
#include "importance_kernel_body.h"

namespace ising {

namespace {
const ImportanceKernel avx2Kernel{&batchEnergiesFast<SimdAvx2, 2>, &addBatchMomentsFast<SimdAvx2, 8>};
}

const ImportanceKernel* importanceKernelAvx2() { return &avx2Kernel; }

}  // namespace ising

#else

namespace ising {
const ImportanceKernel* importanceKernelAvx2() { return nullptr; }
}  // namespace ising

#endif
