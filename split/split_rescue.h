// The rescue of the split: when an entry of a product is summed again in
// the log domain, and that sum.
#ifndef ISING_SPLIT_SPLIT_RESCUE_H
#define ISING_SPLIT_SPLIT_RESCUE_H

#include "split_factors.h"
#include "split_gauge.h"
#include "split_plan.h"

#include <cstddef>

namespace ising {
namespace split {

struct RescueRule {
    double lostRange;  // a product entry below this may have lost its range
    double floor;      // ... and matters when its log weight is at least this
};
RescueRule rescueRuleFor(const ProductShape& shape);
// Doubles of scratch one rescue needs.
std::size_t rescueScratchDoubles(const ProductShape& shape);
// G(a,m) + H(m,c) for every state m of M, in parts (high, low: states of
// M each), and the state of the largest.
std::size_t middleScores(const ProductShape& shape, const ProductTables& tables, std::size_t a, std::size_t c,
                         double* high, double* low);
// log sum_m exp(G(a,m) + H(m,c)) from the scores themselves.
ScoreParts rescueEntry(const ProductShape& shape, const ProductTables& tables, std::size_t a, std::size_t c,
                       double* scratch);

}  // namespace split
}  // namespace ising

#endif
