#include "gibbs_couplings.h"

#include <cstddef>

namespace ising {

void symmetricCouplings(const double* W, std::int32_t n, double* A)
{
    const std::size_t order = n > 0 ? static_cast<std::size_t>(n) : 0;
    for (std::size_t k = 0; k < order; ++k)
        for (std::size_t l = 0; l < order; ++l)
            A[l + k * order] = l == k ? 0.0 : (W[l + k * order] + W[k + l * order]) * 0.5;
}

}  // namespace ising
