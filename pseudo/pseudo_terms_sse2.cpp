// The pseudo-likelihood's elementwise terms on SSE2, compiled for it and
// entered only once the CPU said it runs it.
#include "pseudo_kernels.h"

#if ISING_COMPILING_FOR_SSE2

#include "pseudo_terms_body.h"
#include "simd_math_sse2.h"

namespace ising {

namespace {
const PseudoTermKernels sse2Set = pseudoTermsOf<MathSse2>();
}

const PseudoTermKernels* pseudoTermsSse2() { return &sse2Set; }

}  // namespace ising

#else

namespace ising {
const PseudoTermKernels* pseudoTermsSse2() { return nullptr; }
}  // namespace ising

#endif
