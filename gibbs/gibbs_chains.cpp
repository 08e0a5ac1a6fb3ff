// The plain Gibbs chains and the choice between them and the grouped ones.
#include "gibbs_chains.h"

#include "gibbs_sampler.h"
#include "sampler_stream.h"

namespace ising {

namespace {

// Chain `chain`'s starting state in `spins`: its row of `start`, or its
// initial draw of P1.
void startChain(const GibbsChains& chains, std::size_t chain, std::int32_t* spins, StreamReader& draws)
{
    for (std::int32_t j = 0; j < chains.model.n; ++j) {
        if (!chains.start) {
            spins[j] = spinFromWord(chains.P1[j], draws.next());
            continue;
        }
        spins[j] = static_cast<std::int32_t>(startSpin(*chains.start, chain, static_cast<std::size_t>(j)));
        // Without sweeps nothing reads the stream after the start, so there is no place to keep.
        if (chains.nsweeps > 0)
            (void)draws.next();  // the initial draw's place in the stream
    }
}

}  // namespace

bool driveChainsPlain(const GibbsChains& chains, const CallStreams& streams, std::int32_t* spins, ChainSink& sink,
                      CallControl* control)
{
    for (std::int32_t chain = 0; chain < chains.nsamples; ++chain) {
        // Polled once per chain, so a stop waits for the running chain to end, and the chains
        // before it have already reached the sink.
        if (stopRequested(control))
            return false;
        // Every chain reads a stream picked by its own number, so its draws don't depend on which
        // chains ran before it.
        StreamReader draws(streams, static_cast<std::uint32_t>(chain));
        startChain(chains, static_cast<std::size_t>(chain), spins, draws);
        // A zero or negative nsweeps runs no sweep, and the sink receives the starting state.
        for (std::int32_t sweep = 0; sweep < chains.nsweeps; ++sweep)
            gibbsSweep(chains.model, spins, draws);
        sink.takeChain(static_cast<std::size_t>(chain), spins);
    }
    return true;
}

bool driveChainsOn(SimdTarget target, const GibbsChains& chains, const SamplerRun& run, std::int32_t* spins,
                   ChainSink& sink)
{
    const GibbsKernelSet* set = gibbsKernelsFor(target);
    const int team = gibbsTeamSize(chains.model, chains.nsamples, chains.nsweeps, run);
    // The team size comes first because the kernel's width depends on it: a kernel is taken at
    // once if the chains fill four groups per worker, so 8 lanes and 2 workers ask for 64 chains.
    const GibbsKernel* kernel = set ? gibbsKernelFor(*set, chains.nsamples, team) : nullptr;
    if (kernel) {
        const CallOutcome outcome = driveChainsGrouped(*kernel, chains, run, sink);
        // noScratch means that no chain ran and the sink is untouched, so the plain chains can
        // start from the first one without counting any twice.
        if (outcome != CallOutcome::noScratch)
            return outcome == CallOutcome::done;
    }
    return driveChainsPlain(chains, run.streams, spins, sink, run.call.control);
}

bool driveChains(const GibbsChains& chains, const SamplerRun& run, std::int32_t* spins, ChainSink& sink)
{
    const double sweeps = chains.nsweeps > 0 ? chains.nsweeps : 0;
    // The product is taken in doubles from its first factor: 100000 chains of 100 sweeps over 100
    // spins give 1e11, beyond 32 bits.
    const double work = static_cast<double>(chains.nsamples) * sweeps * chains.model.n * chains.model.n;
    if (work < gibbsDispatchSmallestWork)
        return driveChainsPlain(chains, run.streams, spins, sink, run.call.control);
    return driveChainsOn(widestSimdTarget(), chains, run, spins, sink);
}

}  // namespace ising
