// The exact log partition function of an Ising model, by visiting all 2^n
// states, with the probability of every state or the exact derivatives of
// log Z as optional by-products.  Host-free: the caller allocates.
#ifndef ISING_EXACT_EXACT_LOG_PARTITION_H
#define ISING_EXACT_EXACT_LOG_PARTITION_H

#include "ising_model.h"

#include <cstdint>

namespace ising {

// Returns log Z.  `spins` is a scratch buffer of model.n entries (unused for
// n = 0).  If `table` is not null it receives p(s) of every state in the
// enumerator's order (2^n entries; 1 entry for n = 0).  If `moments` is not
// null its DW and Db, zero on entry, receive dlogZ/dW (diagonal 0) and
// dlogZ/db.
//
// Weights are exp(E - M) with M = energyOffset.  M is only a bound on |E|:
// if the weights sum to less than 2^-600 (all underflowed, or close to it),
// every state is weighed again with M replaced by the largest energy met,
// and all results come from that second pass.
double exactLogPartition(const IsingModel& model, std::int32_t* spins,
                         double* table, const MomentSums* moments);

}  // namespace ising

#endif
