// A product's sums under a common shift, and how two of them are added.
#ifndef ISING_SPLIT_SPLIT_SHIFTS_H
#define ISING_SPLIT_SPLIT_SHIFTS_H

#include "split_gauge.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace ising {
namespace split {

// Sums with a common shift: the true values are exp(shift) times these.
struct ProductSums {
    double shift = negativeInfinity;
    double mass = 0.0;
    std::vector<double> first;   // sum w t_j
    std::vector<double> second;  // sum w t_j t_k, j < k at [j + k n]
};

// Two sums under shifts brought to the larger: `shift` becomes it, and
// the sums are to be multiplied by keep (the one held) and take (the one
// added).  A part whose shift is -Inf (no weight) is not to be added.
struct CommonShift {
    double keep, take;
};
inline CommonShift toCommonShift(double& shift, double partShift)
{
    if (partShift > shift) {
        const double keep = shift == negativeInfinity ? 0.0 : std::exp(shift - partShift);
        shift = partShift;
        return {keep, 1.0};
    }
    return {1.0, std::exp(partShift - shift)};
}

// Adds `part` (with its own shift) into `sums`, rescaling
// whichever has the smaller shift; the column sums travel with them.
void addShifted(ProductSums& sums, double* columns, const ProductSums& part, const double* partColumns,
                std::size_t columnCount, bool moments);

}  // namespace split
}  // namespace ising

#endif
