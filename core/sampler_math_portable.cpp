// The samplers' functions over arrays in portable C++.
#include "sampler_math_arrays.h"
#include "simd_math_portable.h"

namespace ising {

namespace {
const SamplerMathKernels portableSet = samplerMathOf<MathPortable>();
}

const SamplerMathKernels* samplerMathPortable() { return &portableSet; }

}  // namespace ising
