// A piece's elementwise terms, column by column through the fastest
// kernel the processor runs (every kernel gives the same bits), and the
// piece's value: each row's terms summed over j in order, then weighted
// and summed over the rows in order.
#include "pseudo_internal.h"

namespace ising {

const PseudoTermKernels* pseudoTermsFor(SimdTarget target)
{
    return kernelFor(target, &pseudoTermsPortable, &pseudoTermsSse2, &pseudoTermsAvx2);
}

namespace pseudo {

double valueAndResiduals(const double* X, double* H, std::size_t ld, const double* w, std::size_t count,
                         std::size_t n, double* rowTerms, const WeightsOut& weights,
                         const PseudoTermKernels& kernels)
{
    for (std::size_t i = 0; i < count; ++i)
        rowTerms[i] = 0.0;
    double* const column = weights.out ? weights.column : nullptr;
    for (std::size_t j = 0; j < n; ++j) {
        kernels.residuals(X + j * ld, H + j * ld, w, rowTerms, column, count);
        if (column)
            for (std::size_t i = 0; i < count; ++i)
                weights.out[i + j * weights.ld] = static_cast<float>(column[i]);
    }
    double value = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        value += w[i] * rowTerms[i];
    return value;
}

void curvatureTerms(const double* H, double* D, std::size_t ld, const double* w, std::size_t count, std::size_t n,
                    const PseudoTermKernels& kernels)
{
    for (std::size_t j = 0; j < n; ++j)
        kernels.curvature(H + j * ld, D + j * ld, w, count);
}

}  // namespace pseudo
}  // namespace ising
