// Fast kernels of the Gibbs sampler, one set per instruction set, and how
// the grouped driver (gibbs_chains.h) plans a call on them.  Every kernel gives the very same bits
// as the plain sampler of gibbs_sampler.cpp (any NaN standing for any NaN).
//
// How: each chain draws from its own stream, so the chains of a group run
// side by side, one per vector lane, each lane doing the plain sequence of
// operations of its chain, and the draws of a sweep come from the
// generator four chains at a time in the vector lanes.  The fields are
// computed in the lanes, and so is tanh: the samplers' own, whose lanes give
// the plain sweep's bits.  The final states of a group are counted at once:
// the counts are exact integers, so the sums are those of the plain
// addRawMoments chain after chain, in whatever order the groups finish.
// That is also why the groups can run on any number of threads.
#ifndef ISING_GIBBS_GIBBS_KERNELS_H
#define ISING_GIBBS_GIBBS_KERNELS_H

#include "cpu_dispatch.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstddef>
#include <cstdint>

namespace ising {

struct GibbsKernel {
    std::int32_t lanes;  // chains run side by side (4 to 32, a multiple of 4); 0 marks an absent kernel
    // Runs chains firstChain .. firstChain + lanes - 1 of nsweeps sweeps,
    // each from its initial draw: spin j +1 when its draw is below P1[j].
    // A null P1 continues the chains from laneSpins as given instead (the
    // stream's first n draws, those of an initial draw, go unused).
    // Leaves spin l of chain c in laneSpins[l * lanes + c] as +-1.0.  Only
    // chains 0 .. active-1 of the group are updated; the others are padding.
    // `words` is scratch of n * lanes draws.  Returns false, leaving the
    // group unfinished, once `control` (may be null) asks the call to stop;
    // it is asked between sweeps.
    bool (*runChains)(const IsingModel& model, const double* P1, const CallStreams& streams,
                      std::uint32_t firstChain, std::int32_t nsweeps, std::int32_t active, double* laneSpins,
                      std::uint32_t* words, CallControl* control);
};

// A target's kernels from the most lanes to the fewest; absent ones have
// 0 lanes.
constexpr int gibbsKernelWidths = 4;
struct GibbsKernelSet {
    GibbsKernel byWidth[gibbsKernelWidths];
    // The generator in this target's vector type, as its kernels draw:
    // words[k * lanes + c] = draw t0 + k of stream firstChain + c, k < count
    // (lanes a multiple of 4).
    void (*streamWords)(const CallStreams& streams, std::uint32_t firstChain, std::ptrdiff_t lanes,
                        std::uint64_t t0, std::ptrdiff_t count, std::uint32_t* words);
};

// The set built for each target, or null when this build has none for it.
const GibbsKernelSet* gibbsKernelsPortable();
const GibbsKernelSet* gibbsKernelsSse2();
const GibbsKernelSet* gibbsKernelsAvx2();

// The set for `target` if this build has it and the CPU runs it.
const GibbsKernelSet* gibbsKernelsFor(SimdTarget target);

// The workers a call takes, from its work: each must get at least
// gibbsWorkPerThread, at most run.call.threads.
int gibbsTeamSize(const IsingModel& model, std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run);

// The kernel of `set` for nsamples chains on up to `workers` threads: the
// widest that still gives every worker a few groups (fewer lanes waste
// less on padding and balance the threads better), else the narrowest.
const GibbsKernel* gibbsKernelFor(const GibbsKernelSet& set, std::int32_t nsamples, int workers);

// The groups of kernel.lanes chains a call of nsamples chains makes, and
// the workers that share them: as many as the work pays for, at most one
// per group.
struct ChainGroups {
    std::int32_t count;
    int workers;
};
ChainGroups chainGroupsOf(const GibbsKernel& kernel, const IsingModel& model, std::int32_t nsamples,
                          std::int32_t nsweeps, const SamplerRun& run);

}  // namespace ising

#endif
