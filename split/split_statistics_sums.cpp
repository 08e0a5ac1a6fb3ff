// Sums of the split's statistics under shifts added.
#include "split_statistics_sums.h"

#include "split_shifts.h"

#include <cmath>

namespace ising {
namespace split {

namespace {

// A common factor on all weights cancels in the mean, while weight and squared deviations scale
// with it.
ScoreMoments scaled(const ScoreMoments& m, double factor)
{
    return {m.weight * factor, m.mean, m.deviations * factor};
}

}  // namespace

void addShifted(StatisticsSums& sums, const StatisticsSums& part)
{
    // A default-constructed part also has no bins, which the loop below would index.
    if (part.shift == negativeInfinity)
        return;
    const auto [keep, take] = toCommonShift(sums.shift, part.shift);
    sums.moments = combined(scaled(sums.moments, keep), scaled(part.moments, take));
    // Requires part to have at least as many bins as sums.
    for (std::size_t k = 0; k < sums.bins.size(); ++k)
        sums.bins[k] = sums.bins[k] * keep + part.bins[k] * take;
}

}  // namespace split
}  // namespace ising
