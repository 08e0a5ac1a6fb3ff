// Checks of a call's arguments that change no result: whether a model has
// an entry no score can be computed from, whether the Gibbs sweep describes
// it, and whether a proposal is made of probabilities.  The gateways act on
// them: a model with a NaN or infinite entry gives NaN results (or, where
// the results are states, which hold no NaN, an error), the others are
// warned of.
//
// Host-free: plain arrays, one pass each, nothing allocated.
#ifndef ISING_CORE_MODEL_CHECKS_H
#define ISING_CORE_MODEL_CHECKS_H

#include "ising_model.h"

#include <cstddef>

namespace ising {

// Whether every W(k,j) and b(j) is finite.  A NaN or an infinity makes the
// score of some state NaN (an infinite term meets another, or the bound M
// of the scores is infinite), so the model has no p(s) to estimate.
bool modelIsFinite(const IsingModel& model);

// Whether W(k,j) == W(j,k) for every pair and W(j,j) == 0: the condition
// under which the Gibbs sweep's field of spin k (column k, diagonal
// included) is the field of its conditional probability under p(s).
bool isSymmetricWithZeroDiagonal(const IsingModel& model);

// Whether some P1[j] is NaN or outside [0, 1], where it is no probability.
bool leavesUnitInterval(const double* P1, std::size_t count);

// Sets every element of DW and Db to NaN: the results of a model that is
// not finite.
void fillWithNaN(const MomentSums& moments);

}  // namespace ising

#endif
