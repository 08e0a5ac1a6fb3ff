// The one family of Gibbs drivers, which brimmow's estimates and
// isingsample's states both run: the plain chains one at a time on the
// calling thread, the chains in groups on a fast kernel over a team of
// threads, and the choice between them.  Chain c draws from stream c (see
// sampler_stream.h) in every driver, so they all give the same final states;
// what becomes of a final state is the sink's (moment sums, or states
// out).  Host-free.
#ifndef ISING_GIBBS_GIBBS_CHAINS_H
#define ISING_GIBBS_GIBBS_CHAINS_H

#include "cpu_dispatch.h"
#include "gibbs_kernels.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// States as the rows of a column-major matrix, read-only: the states chains
// start from.  Spin j of state r at r + j * rows, -1 or +1, held as doubles
// or as 8-bit integers (exactly one of the two pointers is set).
struct StartRows {
    std::size_t rows;
    const double* doubles;
    const std::int8_t* bytes;
};

inline double startSpin(const StartRows& start, std::size_t row, std::size_t j)
{
    const std::size_t at = row + j * start.rows;
    return start.doubles ? start.doubles[at] : static_cast<double>(start.bytes[at]);
}

// The chains a call runs: nsamples chains of nsweeps sweeps (gibbsSweep's
// rule).  Chain c starts from row c of `start` when that is not null, and
// then leaves the first model.n draws of its stream unused, so that its
// sweeps take the draws they take after an initial draw; otherwise it
// starts from its initial draw, spin j +1 when its draw is below P1[j].
struct GibbsChains {
    IsingModel model;
    const double* P1;
    const StartRows* start;
    std::int32_t nsamples;
    std::int32_t nsweeps;
};

// What takes the chains' final states.  takeGroup may be called from any
// worker at once; each call carries that worker's own region of
// workerWords(n) 32-bit words.
class ChainSink {
public:
    virtual ~ChainSink() = default;
    // Chain `chain`'s final state: spins[0 .. n-1], each -1 or +1.
    virtual void takeChain(std::size_t chain, const std::int32_t* spins) = 0;
    // Chains first .. first + active - 1 of a group: spin l of chain
    // first + c at laneSpins[l * lanes + c], +-1.0.
    virtual void takeGroup(std::size_t first, std::int32_t active, std::size_t lanes, const double* laneSpins,
                           std::uint32_t* workerWords) = 0;
    virtual std::ptrdiff_t workerWords(std::ptrdiff_t n) const = 0;
};

// The plain chains, one at a time through gibbsSweep on the calling thread:
// the reference of the fast path.  `spins` is a scratch buffer of model.n
// entries.  False once `control` (may be null) stopped the call.
bool driveChainsPlain(const GibbsChains& chains, const CallStreams& streams, std::int32_t* spins, ChainSink& sink,
                      CallControl* control);

// The chains in groups of kernel.lanes on up to run.call.threads workers
// (chainGroupsOf).  Returns noScratch, having run nothing, when its scratch
// (O(n lanes) a worker) cannot be had; the caller then runs the plain
// chains.
CallOutcome driveChainsGrouped(const GibbsKernel& kernel, const GibbsChains& chains, const SamplerRun& run,
                                  ChainSink& sink);

// The grouped chains on the kernels for `target` when this build has them
// and the CPU runs them, the plain chains otherwise (or when the kernel's
// scratch cannot be had).
bool driveChainsOn(SimdTarget target, const GibbsChains& chains, const SamplerRun& run, std::int32_t* spins,
                   ChainSink& sink);

// The plain chains for calls too small to pay for the choice of a kernel
// (gibbsDispatchSmallestWork), driveChainsOn the widest target otherwise.
bool driveChains(const GibbsChains& chains, const SamplerRun& run, std::int32_t* spins, ChainSink& sink);

}  // namespace ising

#endif
