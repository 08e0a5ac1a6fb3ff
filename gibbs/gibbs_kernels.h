// Fast kernels of the Gibbs sampler, one set per instruction set, and the
// grouped sampler that drives them.  Every kernel gives the very same bits
// as the plain sampler of gibbs_sampler.cpp (any NaN standing for any NaN).
//
// How: a chain takes exactly n (1 + nsweeps) generator values whatever its
// spins are, so the values of a group of chains can be drawn up front in
// the plain order (chain after chain) and the chains then run side by side,
// one per vector lane, each lane doing the plain sequence of operations of
// its chain.  The fields are computed in the lanes; tanh stays the scalar
// library call, one per update as in the plain sweep.  The final states of
// a group are counted at once: the counts are exact integers, so the sums
// are those of the plain addRawMoments chain after chain.
#ifndef ISING_GIBBS_GIBBS_KERNELS_H
#define ISING_GIBBS_GIBBS_KERNELS_H

#include "cpu_dispatch.h"
#include "ising_model.h"

#include <cstddef>
#include <cstdint>

namespace ising {

struct GibbsKernel {
    std::int32_t lanes;  // chains run side by side (at most 32); 0 marks an absent kernel
    // Runs `lanes` chains of nsweeps sweeps from their drawn values: value
    // t of chain c (t = 0 .. n (1 + nsweeps) - 1, its initial draw first) is
    // draws[t * lanes + c], and startThreshold[j] = P1[j] * RAND_MAX as
    // drawSpin forms it.  Leaves spin l of chain c in laneSpins[l * lanes + c]
    // as +-1.0.  Only chains 0 .. active-1 call tanh; the others are padding.
    void (*runChains)(const IsingModel& model, const double* startThreshold, const int* draws,
                      std::int32_t nsweeps, std::int32_t active, double* laneSpins);
};

// A target's kernels from the most lanes to the fewest; absent ones have
// 0 lanes.
constexpr int gibbsKernelWidths = 4;
struct GibbsKernelSet {
    GibbsKernel byWidth[gibbsKernelWidths];
};

// The set built for each target, or null when this build has none for it.
const GibbsKernelSet* gibbsKernelsPortable();
const GibbsKernelSet* gibbsKernelsSse2();
const GibbsKernelSet* gibbsKernelsAvx2();

// The set for `target` if this build has it and the CPU runs it.
const GibbsKernelSet* gibbsKernelsFor(SimdTarget target);

// The drawn values of one group of chains may take at most this much memory.
constexpr std::size_t gibbsDrawBudgetBytes = std::size_t{4} << 20;

// The widest kernel of `set` whose group of chains draws within the budget,
// or null when none does.
const GibbsKernel* gibbsKernelWithin(const GibbsKernelSet& set, std::int32_t n, std::int32_t nsweeps);

// gibbsSample on `kernel`, groups of kernel.lanes chains: the same draws,
// the same bits.  Returns false, having drawn nothing, when its scratch
// cannot be allocated; the caller then runs the plain sampler.
bool gibbsSampleGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                        std::int32_t nsamples, std::int32_t nsweeps,
                        const MomentSums& moments);

}  // namespace ising

#endif
