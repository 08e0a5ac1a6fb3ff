// The sums of the split's statistics: weight, mean and squared deviations
// of the score in Chan's form (no variance from a difference of large
// sums), and the synchrony's bins, all under a common shift.
#ifndef ISING_SPLIT_SPLIT_STATISTICS_SUMS_H
#define ISING_SPLIT_SPLIT_STATISTICS_SUMS_H

#include "split_gauge.h"

#include <cstddef>
#include <vector>

namespace ising {
namespace split {

struct ScoreMoments {
    double weight = 0.0, mean = 0.0, deviations = 0.0;
};
// Two sets of moments over disjoint entries, under one shift.
ScoreMoments combined(const ScoreMoments& a, const ScoreMoments& b);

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
