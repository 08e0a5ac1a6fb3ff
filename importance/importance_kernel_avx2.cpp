// The importance sampler's kernel on AVX2 and FMA.  The build compiles
// this file for them (-mavx2 -mfma); it is entered only after the CPU said
// it runs both.  Compiled without them it holds no kernel and the dispatch
// falls back to SSE2.
#include "importance_kernels.h"

#if ISING_COMPILING_FOR_AVX2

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
