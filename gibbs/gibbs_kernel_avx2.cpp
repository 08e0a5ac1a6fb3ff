// The Gibbs sampler's kernels on AVX2 and FMA.  The build compiles this
// file for them (-mavx2 -mfma); it is entered only after the CPU said it
// runs both.  Compiled without them it holds no kernel and the dispatch
// falls back to SSE2.
#include "gibbs_kernels.h"

#if ISING_COMPILING_FOR_AVX2

#include "simd_math_avx2.h"
#include "gibbs_kernel_body.h"

namespace ising {

namespace {
const GibbsKernelSet avx2Kernels{{gibbsKernelOf<MathAvx2, 8>(), gibbsKernelOf<MathAvx2, 4>(),
                                  gibbsKernelOf<MathAvx2, 2>(), gibbsKernelOf<MathAvx2, 1>()},
                                 &streamWordsInLanes<SimdAvx2>};
}

const GibbsKernelSet* gibbsKernelsAvx2() { return &avx2Kernels; }

}  // namespace ising

#else

namespace ising {
const GibbsKernelSet* gibbsKernelsAvx2() { return nullptr; }
}  // namespace ising

#endif
