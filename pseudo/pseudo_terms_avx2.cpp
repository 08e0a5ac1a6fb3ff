// The pseudo-likelihood's elementwise terms on AVX2, compiled for it and
// entered only once the CPU said it runs it.
#include "pseudo_kernels.h"

#if ISING_COMPILING_FOR_AVX2

#include "pseudo_terms_body.h"
#include "simd_math_avx2.h"

namespace ising {

namespace {
const PseudoTermKernels avx2Set = pseudoTermsOf<MathAvx2>();
}

const PseudoTermKernels* pseudoTermsAvx2() { return &avx2Set; }

}  // namespace ising

#else

namespace ising {
const PseudoTermKernels* pseudoTermsAvx2() { return nullptr; }
}  // namespace ising

#endif
