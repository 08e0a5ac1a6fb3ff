// The elementwise terms of the pseudo-likelihood over one column of a piece,
// in each target's vector type (pseudo_terms_body.h), picked at run time.
#ifndef ISING_PSEUDO_KERNELS_H
#define ISING_PSEUDO_KERNELS_H

#include "cpu_dispatch.h"

#include <cstddef>

namespace ising {

struct PseudoTermKernels {
    // h (the local fields in, the residuals w .* (x - tanh h) out) and
    // rowTerms += x h - log(2 cosh h), over `count` rows; where sech2Out
    // is not null it receives the curvature weights w .* sech^2(h).
    void (*residuals)(const double* x, double* h, const double* w, double* rowTerms, double* sech2Out,
                      std::size_t count);
    // d (the direction's fields in) = w .* sech^2(h) .* d.
    void (*curvature)(const double* h, double* d, const double* w, std::size_t count);
};

const PseudoTermKernels* pseudoTermsPortable();
const PseudoTermKernels* pseudoTermsSse2();
const PseudoTermKernels* pseudoTermsAvx2();

// The set for `target` if this build has it and the CPU runs it.
const PseudoTermKernels* pseudoTermsFor(SimdTarget target);

}  // namespace ising

#endif
