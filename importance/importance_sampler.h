// Self-normalised importance sampling of the derivatives of log Z.
// Host-free; sample i draws from its own stream (see sampler_stream.h).
#ifndef ISING_IMPORTANCE_IMPORTANCE_SAMPLER_H
#define ISING_IMPORTANCE_IMPORTANCE_SAMPLER_H

#include "cpu_dispatch.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstdint>

namespace ising {

// log q of a drawn state s under the product proposal P1, from the same
// factors as the plain sampler's product, added spin by spin.
double logProposal(const double* P1, const std::int32_t* s, std::int32_t n);

// Draws nsamples states from the product proposal in which spin j is +1
// with probability P1[j] (sample i from stream i, spin 0 first), weighs each
// by exp(E - M) / q, q its proposal probability, and leaves in `moments`
// (zero on entry) the weighted means of 1/2 (s_j s_k - [j==k]) and of s_j,
// adding the samples in their order.  `spins` is a scratch buffer of
// model.n entries.  nsamples <= 0 draws nothing and leaves 0/0.
//
// When the total weight ends outside [2^-600, +Inf), the results come
// instead from the same samples weighed by exp(E - log q - L), L the largest
// E - log q: see shifted_sums.h.
//
// Runs on the widest fast kernel the CPU runs (see importance_kernels.h),
// on up to run.call.threads threads, once the call is large enough for that to
// pay, and otherwise, or when the kernel's scratch cannot be allocated, on
// the plain sampler: the bits are the same either way.  Returns false when
// run.call.control stopped the call; `moments` then hold nothing of use.
//
// When `effectiveSamples` is given it receives (sum w)^2 / sum w^2 of the
// weights (NaN when there were none, or one was NaN or infinite), the same
// on every path: see EffectiveSampleSize in shifted_sums.h.
bool importanceSample(const IsingModel& model, const double* P1, std::int32_t nsamples, const SamplerRun& run,
                      std::int32_t* spins, const MomentSums& moments, double* effectiveSamples = nullptr);

// The same by the plain sampler alone, one sample at a time through
// spinFromWord, stateEnergy and addMoments on the calling thread: the
// reference of every kernel.
bool importanceSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples,
                           const CallStreams& streams, std::int32_t* spins, const MomentSums& moments,
                           CallControl* control = nullptr, double* effectiveSamples = nullptr);

// The same on the kernel for `target` when this build has it and the CPU
// runs it, the plain sampler otherwise: for tests and benchmarks.
bool importanceSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                        const SamplerRun& run, std::int32_t* spins, const MomentSums& moments,
                        double* effectiveSamples = nullptr);

// An estimate whose effective sample size is below this is not to be
// trusted: the gateway warns.
inline double fewestUsefulEffectiveSamples(std::int32_t nsamples)
{
    return nsamples / 100.0 > 10.0 ? nsamples / 100.0 : 10.0;
}

// Calls with less work than this (nsamples n^2) take the plain sampler in
// importanceSample: below it, asking the CPU which kernel it runs costs
// more than it saves.
constexpr double importanceDispatchSmallestWork = 4096;

// Each thread beyond the first must get at least this much work (nsamples
// n^2), or starting it costs more than it saves.
constexpr double importanceWorkPerThread = 2e6;

// And at least this much of each chunk of samples (samples n^2), which
// ends at a barrier whose wake-up costs a worker a share of this work
// (doc/benchmarks-samplers.md has the measurements).
constexpr double importanceChunkWorkPerThread = 4e6;

}  // namespace ising

#endif
