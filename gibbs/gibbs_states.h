// Gibbs chains that hand back their final states, and may start from given
// states: for drawing states from a model and for carrying chains from one
// call to the next.  Host-free; chain c draws from its own stream (see
// sampler_stream.h), exactly as gibbsSample's chain c does.
#ifndef ISING_GIBBS_GIBBS_STATES_H
#define ISING_GIBBS_GIBBS_STATES_H

#include "cpu_dispatch.h"
#include "gibbs_chains.h"
#include "ising_model.h"
#include "sampler_run.h"

#include <cstddef>
#include <cstdint>

namespace ising {

// States as the rows of a column-major matrix: spin j of state r at
// r + j * rows, -1 or +1, held as doubles or as 8-bit integers (exactly one
// of the two pointers is set).
struct StateRows {
    std::size_t rows;
    double* doubles;
    std::int8_t* bytes;
};

inline void storeSpin(const StateRows& out, std::size_t row, std::size_t j, double spin)
{
    const std::size_t at = row + j * out.rows;
    if (out.doubles)
        out.doubles[at] = spin;
    else
        out.bytes[at] = spin > 0 ? std::int8_t{1} : std::int8_t{-1};
}

// Runs nsamples chains of nsweeps sweeps (the drivers of gibbs_chains.h,
// whose GibbsChains say how a chain starts: from row c of `start`, or from
// its initial draw of P1 as gibbsSample's chains do) and leaves the final
// state of chain c in row c of `out`.  nsweeps <= 0 returns the starting
// states.
// `spins` is a scratch buffer of model.n entries.
//
// Runs on the widest fast kernel the CPU runs and up to run.call.threads
// threads once the call is large enough, else (or when the kernel's scratch
// cannot be had) on the plain chains: the bits are the same either way.
// Returns false when run.call.control stopped the call; `out` then holds
// nothing of use.
bool gibbsStates(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                 std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const StateRows& out);

// The same by plain chains alone, one at a time through gibbsSweep on the
// calling thread: the reference of the fast path.
bool gibbsStatesPlain(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                      std::int32_t nsweeps, const CallStreams& streams, std::int32_t* spins, const StateRows& out,
                      CallControl* control = nullptr);

// The same on the kernels for `target` when this build has them and the CPU
// runs them, the plain chains otherwise: for tests and benchmarks.
bool gibbsStatesOn(SimdTarget target, const IsingModel& model, const double* P1, const StartRows* start,
                   std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins,
                   const StateRows& out);

}  // namespace ising

#endif
