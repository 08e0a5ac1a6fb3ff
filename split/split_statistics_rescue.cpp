// The statistics of a rescued entry, from the scores of its inner states:
// two passes, the mean first and then the deviations from it.
#include "split_statistics_rescue.h"

#include "split_rescue.h"

#include <algorithm>
#include <cmath>

namespace ising {
namespace split {

MomentRescueRule momentRescueRuleFor(const ProductShape& shape)
{
    // With |X| + |Y| = 20 the floor is -39.14 - 13.86 = -53.01.
    return {std::ldexp(1.0, -24), std::log(1e-17) - (shape.x.size + shape.y.size) * ln2};
}

bool MomentRescueRule::rescues(double product, double logWeight) const
{
    // The negated comparisons also turn away a NaN; zero is refused before its logarithm is taken.
    if (!(product < below) || !(product > 0.0))
        return false;
    const double logProduct = std::log(product);
    // For a product of exp(-20) this is 3.55e-13, with logarithm -28.67; against a floor of -53.01
    // the entry is rescued from a log weight of -24.34 upwards.
    const double roundoff = 4.0 * 2.220446049250313e-16 * logProduct * logProduct;
    return logWeight + std::log(roundoff) >= floor;
}

RescuedMoments rescueMoments(const ProductShape& shape, const ProductTables& tables, const std::int32_t* mCount,
                             std::size_t a, std::size_t c, double* scratch, double* fractions)
{
    const std::size_t mStates = shape.m.states();
    double* high = scratch;
    double* low = scratch + mStates;
    const std::size_t best = middleScores(shape, tables, a, c, high, low);
    const double topHigh = high[best], topLow = low[best];
    if (fractions)
        std::fill(fractions, fractions + shape.m.spins() + 1, 0.0);
    // The largest state has d = 0 and weight 1, so the sum is not zero. Two states with d = 0 and
    // -log 3 weigh 1 and 1/3: mean -0.275, shares 0.75 and 0.25.
    double sum = 0.0, first = 0.0;
    for (std::size_t b = 0; b < mStates; ++b) {
        high[b] = (high[b] - topHigh) + (low[b] - topLow);  // d, exact to its own rounding
        // The scores are no longer needed, so their arrays now hold d and exp(d) for the second
        // pass.
        low[b] = std::exp(high[b]);
        sum += low[b];
        first += low[b] * high[b];
        if (fractions)
            fractions[mCount[b]] += low[b];
    }
    const double mean = first / sum;
    double deviations = 0.0;
    // Squares about the known mean cannot cancel, unlike a difference of two moments.
    for (std::size_t b = 0; b < mStates; ++b)
        deviations += low[b] * ((high[b] - mean) * (high[b] - mean));
    if (fractions)
        for (std::size_t k = 0; k <= shape.m.spins(); ++k)
            fractions[k] /= sum;
    return {{topHigh, topLow}, mean, deviations / sum};
}

}  // namespace split
}  // namespace ising
