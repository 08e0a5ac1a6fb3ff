// Gibbs chains that return their states: the drivers of gibbs_chains.h with
// a sink that writes each chain's final state to its row.  Each group
// writes the rows of its own chains, so the sink needs no lock and any
// number of workers gives the same bits.
#include "gibbs_states.h"

#include "gibbs_chains.h"

#include <cstddef>
#include <cstdint>

namespace ising {

namespace {

// isingsample's sink: chain c's final state into row c of `out`.
class StateSink final : public ChainSink {
public:
    StateSink(const StateRows& out, std::int32_t n) : out_(out), n_(n) {}
    void takeChain(std::size_t chain, const std::int32_t* spins) override
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t j = 0; j < n; ++j)
            storeSpin(out_, chain, j, static_cast<double>(spins[j]));
    }
    void takeGroup(std::size_t first, std::int32_t active, std::size_t lanes, const double* laneSpins,
                   std::uint32_t*) override
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t l = 0; l < n; ++l)
            for (std::size_t c = 0; c < static_cast<std::size_t>(active); ++c)
                storeSpin(out_, first + c, l, laneSpins[l * lanes + c]);
    }
    std::ptrdiff_t workerWords(std::ptrdiff_t) const override { return 0; }

private:
    StateRows out_;
    std::int32_t n_;
};

}  // namespace

bool gibbsStatesPlain(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                      std::int32_t nsweeps, const CallStreams& streams, std::int32_t* spins, const StateRows& out,
                      CallControl* control)
{
    StateSink sink(out, model.n);
    return driveChainsPlain({model, P1, start, nsamples, nsweeps}, streams, spins, sink, control);
}

bool gibbsStatesOn(SimdTarget target, const IsingModel& model, const double* P1, const StartRows* start,
                   std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins,
                   const StateRows& out)
{
    StateSink sink(out, model.n);
    return driveChainsOn(target, {model, P1, start, nsamples, nsweeps}, run, spins, sink);
}

bool gibbsStates(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                 std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const StateRows& out)
{
    StateSink sink(out, model.n);
    return driveChains({model, P1, start, nsamples, nsweeps}, run, spins, sink);
}

}  // namespace ising
