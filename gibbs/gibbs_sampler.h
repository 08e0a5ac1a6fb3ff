// Gibbs sampling of the derivatives of log Z with independent chains.
// Host-free; chain c draws from its own stream (see sampler_stream.h).
#ifndef ISING_GIBBS_GIBBS_SAMPLER_H
#define ISING_GIBBS_GIBBS_SAMPLER_H

#include "cpu_dispatch.h"
#include "gibbs_chains.h"
#include "gibbs_kernels.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstdint>

namespace ising {

// h_k = b_k + sum_l s_l W(l,k): column k of W, every l including k itself,
// with the spins' current values.
double localField(const IsingModel& model, const std::int32_t* s, std::int32_t k);

// Redraws spins 0 .. n-1 in order, each from p = (tanh(h_k) + 1) * 0.5 and
// the stream's next draw, with the spins before it already updated.
void gibbsSweep(const IsingModel& model, std::int32_t* s, StreamReader& draws);

// Adds one final state, unweighted: DW(k,j) += s_j s_k - [k==j] and
// Db(j) += s_j, column by column.  The sums stay exact integers.
void addRawMoments(const MomentSums& sums, const std::int32_t* s);

// Runs nsamples chains: chain c draws from stream c, starts from spin j
// +1 when its draw is below P1[j], takes nsweeps sweeps and is counted once
// by its final state.  Leaves the means of 1/2 (s_j s_k - [j==k]) and of s_j
// in `moments` (zero on entry); nsamples <= 0 leaves 0 divided by
// 2 nsamples and nsamples.  `spins` is a scratch buffer of model.n entries.
//
// Runs on the widest fast kernel the CPU runs (see gibbs_kernels.h), on up
// to run.call.threads threads, once the call is large enough for that to pay,
// and otherwise, or when the kernel's scratch cannot be had, on the plain
// sampler: the bits are the same either way.  Returns false when
// run.call.control stopped the call; `moments` then hold nothing of use.
bool gibbsSample(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                 const SamplerRun& run, std::int32_t* spins, const MomentSums& moments);

// The same by the plain sampler alone, one chain at a time through
// gibbsSweep on the calling thread: the reference of every kernel.
bool gibbsSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples, std::int32_t nsweeps,
                      const CallStreams& streams, std::int32_t* spins, const MomentSums& moments,
                      CallControl* control = nullptr);

// gibbsSample on `kernel`, groups of kernel.lanes chains on up to
// run.call.threads workers: the same draws, the same bits.  Returns
// noScratch, having drawn nothing, when its scratch (O(n lanes) a worker)
// cannot be had; the caller then runs the plain sampler.
CallOutcome gibbsSampleGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                                  std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run,
                                  const MomentSums& moments);

// The same on the kernels for `target` when this build has them and the CPU
// runs them, the plain sampler otherwise: for tests and benchmarks.
bool gibbsSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                   std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const MomentSums& moments);

// Calls with less work than this (nsamples nsweeps n^2) take the plain
// sampler in gibbsSample: below it, asking the CPU which kernel it runs
// costs more than it saves.
constexpr double gibbsDispatchSmallestWork = 4096;

// Each thread beyond the first must get at least this much work
// (nsamples (nsweeps + 1) n^2, about 0.6 ms on one thread of the widest
// kernel), or starting it, and the narrower groups that more workers take,
// cost more than it saves (doc/benchmarks-samplers.md has the
// measurements).
constexpr double gibbsWorkPerThread = 5e6;

}  // namespace ising

#endif
