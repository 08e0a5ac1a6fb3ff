// The samplers' functions over arrays on SSE2.
#include "sampler_math.h"

#if ISING_COMPILING_FOR_SSE2

#include "sampler_math_arrays.h"
#include "simd_math_sse2.h"

namespace ising {

namespace {
const SamplerMathKernels sse2Set = samplerMathOf<MathSse2>();
}

const SamplerMathKernels* samplerMathSse2() { return &sse2Set; }

}  // namespace ising

#else

namespace ising {
const SamplerMathKernels* samplerMathSse2() { return nullptr; }
}  // namespace ising

#endif
