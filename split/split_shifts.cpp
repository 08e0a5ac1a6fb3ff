// Sums under a common shift, added slab by slab: whichever of two has the
// smaller shift is rescaled to the other's, so no sum leaves the range.
#include "split_shifts.h"

#include <cmath>

namespace ising {
namespace split {

void addShifted(ProductSums& sums, double* columns, const ProductSums& part, const double* partColumns,
                std::size_t columnCount, bool moments)
{
    if (part.shift == negativeInfinity)
        return;
    const auto [keep, take] = toCommonShift(sums.shift, part.shift);
    sums.mass = sums.mass * keep + part.mass * take;
    if (!moments)
        return;
    for (std::size_t i = 0; i < sums.first.size(); ++i)
        sums.first[i] = sums.first[i] * keep + part.first[i] * take;
    for (std::size_t i = 0; i < sums.second.size(); ++i)
        sums.second[i] = sums.second[i] * keep + part.second[i] * take;
    for (std::size_t c = 0; c < columnCount; ++c)
        columns[c] = columns[c] * keep + partColumns[c] * take;
}

}  // namespace split
}  // namespace ising
