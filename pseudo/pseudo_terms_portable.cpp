// The pseudo-likelihood's elementwise terms in portable C++.
#include "pseudo_terms_body.h"
#include "simd_math_portable.h"

namespace ising {

namespace {
const PseudoTermKernels portableSet = pseudoTermsOf<MathPortable>();
}

const PseudoTermKernels* pseudoTermsPortable() { return &portableSet; }

}  // namespace ising
