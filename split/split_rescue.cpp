// The rescue of the three-way split.  Every computed factor is its exact
// value within one rounding plus, once it falls below the normal range, an
// absolute error of at most 2^-1073; a product of two adds at most 2^-1074
// more.  So a product entry P(x,y) is within a relative 2^|M| eps-level
// rounding of the sum of its terms plus an absolute delta = 2^(|M| - 1070).
// An entry is summed again in the log domain over m ("rescued") when both
//   - P(x,y) < 2^60 delta: the absolute error may exceed 2^-60 of it, and
//   - exp(F + g_x + h_y) * delta >= 1e-17 * exp(E_ref) / 2^(|X|+|Y|): its
//     error could matter next to Z, because exp(E_ref) <= Z (E_ref is the
//     score of the reference state).
// The entries left as they are then err by at most 1e-17 Z in total, and
// the rest by rounding (the BLAS's additions of at most 2^|M| positive
// terms).  Strong couplings concentrate Z on few states, so few entries
// pass both tests; weak couplings never lose range.
#include "split_rescue.h"

#include <cmath>

namespace ising {
namespace split {

RescueRule rescueRuleFor(const ProductShape& shape)
{
    const double logDelta = (shape.m.size - 1070) * ln2;
    RescueRule rule;
    rule.lostRange = std::exp(logDelta + 60 * ln2);
    rule.floor = std::log(1e-17) - (shape.x.size + shape.y.size) * ln2 - logDelta;
    return rule;
}

std::size_t rescueScratchDoubles(const ProductShape& shape) { return 2 * shape.m.states(); }

// High parts summed exactly, low parts beside them.
std::size_t middleScores(const ProductShape& shape, const ProductTables& t, std::size_t a, std::size_t c,
                         double* high, double* low)
{
    const std::size_t mSpins = shape.m.spins(), mStates = shape.m.states();
    const std::size_t xStates = shape.x.states(), yStates = shape.y.states();
    std::size_t best = 0;
    for (std::size_t b = 0; b < mStates; ++b) {
        double xh = 0.0, xl = 0.0, yh = 0.0, yl = 0.0;
        for (std::size_t k = 0; k < mSpins; ++k) {
            const double f = t.m.flips[b + k * mStates];
            xh += t.xm.high[a + k * xStates] * f;
            xl += t.xm.low[a + k * xStates] * f;
            yh += t.ym.high[c + k * yStates] * f;
            yl += t.ym.low[c + k * yStates] * f;
        }
        high[b] = ((t.x.scoreHigh[a] + t.m.scoreHigh[b]) + xh) + yh;
        low[b] = ((t.x.scoreLow[a] + t.m.scoreLow[b]) + xl) + yl;
        if (high[b] + low[b] > high[best] + low[best])
            best = b;
    }
    return best;
}

ScoreParts rescueEntry(const ProductShape& shape, const ProductTables& t, std::size_t a, std::size_t c,
                       double* scratch)
{
    const std::size_t mStates = shape.m.states();
    double* high = scratch;
    double* low = scratch + mStates;
    const std::size_t best = middleScores(shape, t, a, c, high, low);
    double sum = 0.0;
    for (std::size_t b = 0; b < mStates; ++b)
        sum += std::exp((high[b] - high[best]) + (low[b] - low[best]));
    return {high[best], low[best] + std::log(sum)};
}

}  // namespace split
}  // namespace ising
