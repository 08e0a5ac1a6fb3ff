// Self-normalised importance sampling of the derivatives of log Z.
// Host-free; draws from the C library's generator through drawSpin.
#ifndef ISING_IMPORTANCE_IMPORTANCE_SAMPLER_H
#define ISING_IMPORTANCE_IMPORTANCE_SAMPLER_H

#include "cpu_dispatch.h"
#include "ising_model.h"

#include <cstdint>

namespace ising {

// Draws nsamples states from the product proposal in which spin j is +1
// with probability P1[j] (spin 0 first, sample after sample), weighs each by
// exp(E - M) / q, q its proposal probability, and leaves in `moments` (zero
// on entry) the weighted means of 1/2 (s_j s_k - [j==k]) and of s_j.
// `spins` is a scratch buffer of model.n entries.  nsamples <= 0 draws
// nothing and leaves 0/0.
//
// When the total weight ends outside [2^-600, +Inf), the results come
// instead from the same samples weighed by exp(E - log q - L), L the largest
// E - log q: see the notes in the source.
//
// Runs on the widest fast kernel the CPU runs (see importance_kernels.h)
// once the call is large enough for that to pay, and otherwise, or when the
// kernel's scratch cannot be allocated, on the plain sampler: the draws and
// the bits are the same either way.
void importanceSample(const IsingModel& model, const double* P1, std::int32_t nsamples,
                      std::int32_t* spins, const MomentSums& moments);

// The same by the plain sampler alone, one sample at a time through
// drawSpin, stateEnergy and addMoments: the reference of every kernel.
void importanceSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples,
                           std::int32_t* spins, const MomentSums& moments);

// The same on the kernel for `target` when this build has it and the CPU
// runs it, the plain sampler otherwise: for tests and benchmarks.
void importanceSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                        std::int32_t* spins, const MomentSums& moments);

// Calls with less work than this (nsamples n^2) take the plain sampler in
// importanceSample: below it, asking the CPU which kernel it runs costs
// more than it saves.
constexpr double importanceDispatchSmallestWork = 4096;

}  // namespace ising

#endif
