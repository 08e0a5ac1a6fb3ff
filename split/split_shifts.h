// A product's sums under a common shift, and how two of them are added.
#ifndef ISING_SPLIT_SPLIT_SHIFTS_H
#define ISING_SPLIT_SPLIT_SHIFTS_H

#include "split_gauge.h"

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

// Adds `part` (with its own shift) into `sums`, rescaling
// whichever has the smaller shift; the column sums travel with them.
void addShifted(ProductSums& sums, double* columns, const ProductSums& part, const double* partColumns,
                std::size_t columnCount, bool moments);

}  // namespace split
}  // namespace ising

#endif
