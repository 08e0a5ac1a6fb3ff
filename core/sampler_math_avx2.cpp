// The samplers' functions over arrays on AVX2, compiled for it
// (-mavx2 -mfma) and entered only once the CPU said it runs it.
#include "sampler_math.h"

#if ISING_COMPILING_FOR_AVX2

#include "sampler_math_arrays.h"
#include "simd_math_avx2.h"

namespace ising {

namespace {
const SamplerMathKernels avx2Set = samplerMathOf<MathAvx2>();
}

const SamplerMathKernels* samplerMathAvx2() { return &avx2Set; }

}  // namespace ising

#else

namespace ising {
const SamplerMathKernels* samplerMathAvx2() { return nullptr; }
}  // namespace ising

#endif
