// isinginfo's statistics through the three-way split's product, for the
// models the enumeration would take too long over: log Z, entropy, mean
// score, heat capacity at each temperature and synchrony, not the moment
// statistics (triplets, Fisher), which only the enumeration gives.
#ifndef ISING_INFO_INFO_SPLIT_ROUTE_H
#define ISING_INFO_INFO_SPLIT_ROUTE_H

#include "call_context.h"
#include "info_statistics.h"
#include "ising_model.h"
#include "split_partition.h"

#include <cstdint>

namespace ising {

// The largest n the split's statistics take on one machine.
constexpr std::int32_t infoSplitLargestModel = 40;
// From this n on, a request without moment statistics takes the split:
// below it the enumeration is as fast (doc/benchmarks-isinginfo.md).
constexpr std::int32_t infoSplitCrossover = 22;

bool infoTakesSplit(std::int32_t n, const InfoRequest& request);

// The model W/T, b/T's scale and the largest the split keeps, for the
// temperature T of `request` that gives the largest scale (T = 1 among
// them): the refusal before any work.
SplitRange infoSplitRange(const IsingModel& model, const InfoRequest& request);

// The statistics at T = 1 (log Z, entropy, mean score, synchrony and the
// heat capacity wherever T = 1 is asked for) from one call of the split,
// and each other temperature's heat capacity from a call on W/T, b/T
// without the synchrony.  Outcomes as splitStatistics'.
CallOutcome splitModelInfo(const IsingModel& model, const InfoRequest& request, InfoResults& results,
                           const CallContext& call);

}  // namespace ising

#endif
