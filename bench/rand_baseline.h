// The samplers' plain code as it was with the C library's rand(): one
// sample or chain at a time, each spin +1 when P1 RAND_MAX > rand().  Kept
// only as the benchmarks' baseline; the plug-ins no longer draw this way.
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
