// The Gibbs sampler's kernels on AVX2.  The build compiles this file for
// AVX2 (-mavx2); it is entered only after the CPU said it runs AVX2.
// Compiled without AVX2 it holds no kernel and the dispatch falls back.
#include "gibbs_kernels.h"

#if defined(__AVX2__)

#include "simd_avx2.h"
#include "gibbs_kernel_body.h"

namespace ising {

namespace {
const GibbsKernelSet avx2Kernels{{gibbsKernelOf<SimdAvx2, 8>(), gibbsKernelOf<SimdAvx2, 4>(),
                                  gibbsKernelOf<SimdAvx2, 2>(), gibbsKernelOf<SimdAvx2, 1>()}};
}

const GibbsKernelSet* gibbsKernelsAvx2() { return &avx2Kernels; }

}  // namespace ising

#else

namespace ising {
const GibbsKernelSet* gibbsKernelsAvx2() { return nullptr; }
}  // namespace ising

#endif
