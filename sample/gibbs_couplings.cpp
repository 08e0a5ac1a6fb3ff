#include "gibbs_couplings.h"

#include <cmath>
#include <cstddef>

namespace ising {

double symmetricCoupling(double a, double b)
{
    const double half = (a + b) * 0.5;
    // Two finite couplings near the largest double overflow in their sum,
    // though their mean is finite: halve them first there.  Elsewhere the
    // sum first, whose halving is exact even where a halved addend's last
    // bit would be lost (subnormals).
    if (std::isinf(half) && std::isfinite(a) && std::isfinite(b))
        return a * 0.5 + b * 0.5;
    return half;
}

void symmetricCouplings(const double* W, std::int32_t n, double* A)
{
    const std::size_t order = n > 0 ? static_cast<std::size_t>(n) : 0;
    for (std::size_t k = 0; k < order; ++k)
        for (std::size_t l = 0; l < order; ++l)
            A[l + k * order] = l == k ? 0.0 : symmetricCoupling(W[l + k * order], W[k + l * order]);
}

}  // namespace ising
