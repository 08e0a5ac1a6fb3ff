// The three-way split's model in the gauge of its reference state, each
// score kept in two parts ("high" on a grid, "low" below it), and the
// constants every file of the split uses.  Inside the split only (its
// interface is split_partition.h).
#ifndef ISING_SPLIT_SPLIT_GAUGE_H
#define ISING_SPLIT_SPLIT_GAUGE_H

#include "split_partition.h"

#include <cstddef>
#include <limits>
#include <vector>

namespace ising {
namespace split {

constexpr double ln2 = 0.693147180559945309417;
constexpr double negativeInfinity = -std::numeric_limits<double>::infinity();

// A score as a high part on the grid of GaugedModel and the rest below it.
struct ScoreParts {
    double high, low;
};

// The model in the gauge of the reference state, every coefficient split
// into a high part on a grid of 2^-e and a low part below it.  e is chosen
// so that every sum of high parts the computation forms (a score or the
// difference of two) is a multiple of 2^-e below 2^53 * 2^-e: such sums
// are exact in any order, the BLAS's included.  The low parts are below
// 2^-e each, so their sums round at that size, far below the scores'.
// Scores stay exact to a rounding of their own size wherever they cancel.
struct GaugedModel {
    int n = 0;
    std::vector<int> reference;   // r_j, +-1
    double referenceScore = 0.0;  // E(r), the diagonal's constant included
    std::vector<double> hHigh, hLow;
    std::vector<double> QHigh, QLow;  // n x n, zero diagonal
    std::size_t at(int j, int k) const
    {
        return static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    }
};

// The reference state and the gauged model in parts.
GaugedModel gaugeModel(const IsingModel& model);
// A bound on the error of any score, or difference of two, that the
// gauged model's parts give: the rounding of the low parts' sums.
double scoreErrorBound(const GaugedModel& gauged);
// Whether every entry of W and b is finite.
bool finiteModel(const IsingModel& model);

}  // namespace split
}  // namespace ising

#endif
