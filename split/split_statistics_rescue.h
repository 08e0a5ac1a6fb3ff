// The rescue of the statistics' product: an entry that lost its range is
// summed again in the log domain (split_rescue.cpp says when), and so are
// its score's moments and its inner states' counts.
#ifndef ISING_SPLIT_SPLIT_STATISTICS_RESCUE_H
#define ISING_SPLIT_SPLIT_STATISTICS_RESCUE_H

#include "split_factors.h"
#include "split_gauge.h"
#include "split_plan.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace split {

// Beyond the entries the product lost range on (split_rescue.cpp), those
// whose conditional variance S2/P - (S1/P)^2 cancels too far: its scores'
// distance d from the factors' maxima is about log P, so it rounds by
// about 4 eps (log P)^2 of its weight.  Rescued when that could exceed
// 1e-17 Z / 2^(|X|+|Y|), Z >= 1 in the reference's gauge, for a product
// below 2^-24 (above it, (log P)^2 < 280).
struct MomentRescueRule {
    double below;  // products below this may cancel
    double floor;  // ... and matter when log weight + log(4 eps (log P)^2) >= this
    bool rescues(double product, double logWeight) const;
};
MomentRescueRule momentRescueRuleFor(const ProductShape& shape);

// Over the states m of M, with d(m) = G(a,m) + H(m,c) - that of the largest
// (`best`, in parts): the mean and variance of d under the weights exp(d);
// and, when `fractions` is given (|M| + 1 entries), the share of those
// weights of each count of +1 spins.
struct RescuedMoments {
    ScoreParts best;
    double mean, variance;
};
RescuedMoments rescueMoments(const ProductShape& shape, const ProductTables& tables, const std::int32_t* mCount,
                             std::size_t a, std::size_t c, double* scratch, double* fractions);

}  // namespace split
}  // namespace ising

#endif
