// What a model says about itself, exactly: log Z, entropy, mean score, heat
// capacity over temperatures, synchrony P(K), and on request its third
// moments and the Fisher matrix of its parameters, all from one visit of
// the 2^n states.  Host-free: the caller allocates every result.
#ifndef ISING_INFO_INFO_STATISTICS_H
#define ISING_INFO_INFO_STATISTICS_H

#include "call_context.h"
#include "ising_model.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// The largest n the enumeration takes: 2^n states, about a minute on a
// machine of a dozen CPUs at 36.
constexpr std::int32_t infoLargestModel = 36;

// What to compute beyond the statistics every call gives.
struct InfoRequest {
    const double* temperatures = nullptr;  // heat capacity at each (positive, finite)
    std::size_t temperatureCount = 0;
    bool triplets = false;
    bool fisher = false;
};

// Where the results go.  heatCapacity has temperatureCount entries,
// synchrony n + 1 (P(exactly K spins are +1), K = 0..n), triplets
// C(n,3) (<s_i s_j s_k> for i < j < k in lexicographic order: (1,2,3),
// (1,2,4), ..., the rows of nchoosek(1:n,3)) and fisher P x P, P =
// n(n+1)/2, column-major, parameters W_jk (j < k) in the column-major order
// of the upper triangle, then b_1..b_n; null where not requested.
struct InfoResults {
    double logZ = 0, entropy = 0, meanScore = 0;
    double* heatCapacity = nullptr;
    double* synchrony = nullptr;
    double* triplets = nullptr;
    double* fisher = nullptr;
};

// The fields of isinginfo_exact's result struct, in its order.
constexpr const char* infoFieldNames[] = {"logZ",         "entropy",   "entropyBits", "meanScore", "heatCapacity",
                                          "temperatures", "synchrony", "triplets",    "fisher"};
enum InfoField { LOGZ, ENTROPY, ENTROPY_BITS, MEAN_SCORE, HEAT, TEMPERATURES, SYNCHRONY, TRIPLETS, FISHER, FIELDS };

// Visits every state of `model` (n <= infoLargestModel), in blocks of 2^12
// states whose scores follow a Gray code from one computed in full, on the
// threads of `call`; each statistic is one sink of infoSinksFor.  Every
// sum is taken relative to the largest score met so far, so no weight
// overflows and no result depends on a bound.  The same bits for every
// thread count: blocks are summed in order within fixed chunks, and the
// chunks in order by the calling thread.
CallOutcome modelInfo(const IsingModel& model, const InfoRequest& request, InfoResults& results,
                     const CallContext& call = {});

// How many states a block holds (2^infoBlockBits, fewer for small n).
constexpr int infoBlockBits = 12;

}  // namespace ising

#endif
