// The sums of the split's statistics: weight, mean and squared deviations
// of the score in Chan's form (no variance from a difference of large
// sums), and the synchrony's bins, all under a common shift.
#ifndef ISING_SPLIT_SPLIT_STATISTICS_SUMS_H
#define ISING_SPLIT_SPLIT_STATISTICS_SUMS_H

#include "split_gauge.h"
#include "weighted_moments.h"

#include <cstddef>
#include <vector>

namespace ising {
namespace split {

// Two sets of moments over disjoint entries, under one shift, combine by
// ising::combined.
using ScoreMoments = WeightedMoments;

// The true weights are exp(shift) times these.
struct StatisticsSums {
    double shift = negativeInfinity;
    ScoreMoments moments;
    std::vector<double> bins;
};

// Adds `part` into `sums`, rescaling whichever has the smaller shift.
void addShifted(StatisticsSums& sums, const StatisticsSums& part);

}  // namespace split
}  // namespace ising

#endif
