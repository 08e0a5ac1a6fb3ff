// The samplers' plain code over the C library's rand(): one sample or chain
// at a time, each spin +1 when P1 RAND_MAX > rand().  The benchmarks'
// baseline for the cost of the counter-based streams the plug-ins draw from.
#ifndef ISING_BENCH_RAND_BASELINE_H
#define ISING_BENCH_RAND_BASELINE_H

#include "ising_model.h"

#include <cstdint>

namespace baseline {

void importanceSampleRand(const ising::IsingModel& model, const double* P1, std::int32_t nsamples,
                          std::int32_t* spins, const ising::MomentSums& moments);

void gibbsSampleRand(const ising::IsingModel& model, const double* P1, std::int32_t nsamples,
                     std::int32_t nsweeps, std::int32_t* spins, const ising::MomentSums& moments);

}  // namespace baseline

#endif
