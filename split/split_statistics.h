// A model's score statistics and synchrony through one product of the
// three-way split: log Z, the mean and variance of the score, and P(K), the
// probability that exactly K spins are +1, exact to rounding for models
// the split takes (n up to 40 on one machine).
//
// One product, groups X (rows, in slabs), M (inner) and Y: every entry
// (x, y) gives, besides its weight, the count of +1 spins of x and y and
// the first two moments of the score given (x, y); the inner states come
// ordered by their own count, so that the products over each count's
// states make P(K) at the cost of one product in all.  Host-free: the
// caller allocates the synchrony; the core allocates its own scratch.
#ifndef ISING_SPLIT_SPLIT_STATISTICS_H
#define ISING_SPLIT_SPLIT_STATISTICS_H

#include "call_context.h"
#include "ising_model.h"
#include "split_partition.h"

#include <cstddef>
#include <cstdint>

namespace ising {

struct SplitStatistics {
    double logZ = 0.0;
    double meanScore = 0.0;      // <E>, E(s) = 1/2 s'Ws + b's
    double scoreVariance = 0.0;  // Var(E), the heat capacity at T = 1
    double* synchrony = nullptr; // n + 1 entries, P(exactly K spins are +1); null: not computed
    std::int64_t rescued = 0;    // entries summed again in the log domain
};

// The model's statistics on the threads of options.call; options.slice
// must be the whole call.  Outcomes as splitPartition's: a NaN or infinite
// entry gives NaN everywhere; a model beyond splitRange gives outOfRange.
CallOutcome splitStatistics(const IsingModel& model, const SplitOptions& options, SplitStatistics& result);

// Bytes of scratch such a call holds at its peak on `workers` workers (a
// double: also beyond what could be allocated).
double splitStatisticsBytes(const SplitGroups& groups, int workers);

}  // namespace ising

#endif
