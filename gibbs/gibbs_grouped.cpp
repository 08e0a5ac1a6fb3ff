// The Gibbs chains in groups, on one of the fast kernels and up to a team of
// threads.  Each worker takes the next group from a WorkCursor, runs its
// chains side by side and hands their final states to the sink: a sink's
// result must not depend on the order in which groups finish (the moment
// counts are exact integers; each group's states go to rows of their own),
// so neither that order nor the number of workers changes a bit.
#include "gibbs_chains.h"
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"
#include "scratch_carver.h"

#include <cstddef>
#include <cstdint>

namespace ising {

namespace {

// A group's lanes from rows first .. first + active - 1 of `start`; the
// padding lanes get +1, a finite spin their own fields use and nothing reads.
void loadStartLanes(const StartRows& start, std::size_t first, std::size_t lanes, std::size_t active,
                    std::size_t n, double* laneSpins)
{
    for (std::size_t l = 0; l < n; ++l)
        for (std::size_t c = 0; c < lanes; ++c)
            laneSpins[l * lanes + c] = c < active ? startSpin(start, first + c, l) : 1.0;
}

// One worker's scratch: a group's spins, its draws of one sweep and the
// sink's own words.
struct GroupScratch {
    double* laneSpins;         // n x lanes
    std::uint32_t* words;      // n x lanes draws
    std::uint32_t* sinkWords;  // sink.workerWords(n)
};

GroupScratch layOutGroupScratch(ScratchCarver& carve, std::ptrdiff_t n, std::ptrdiff_t lanes,
                                std::ptrdiff_t sinkWords)
{
    GroupScratch g;
    g.laneSpins = carve.take<double>(n * lanes);
    g.words = carve.take<std::uint32_t>(n * lanes);
    g.sinkWords = carve.take<std::uint32_t>(sinkWords);
    return g;
}

struct NothingShared {};

// Runs one group's chains from their start, or from P1, and hands their
// final states to the sink; false once the call is stopped.
bool runGroup(const GibbsKernel& kernel, const GibbsChains& chains, const CallStreams& streams,
              std::int32_t group, const GroupScratch& mine, CallControl& control, ChainSink& sink)
{
    const std::size_t n = static_cast<std::size_t>(chains.model.n);
    const std::size_t lanes = static_cast<std::size_t>(kernel.lanes);
    const std::int32_t first = group * kernel.lanes;
    const std::int32_t active = chains.nsamples - first < kernel.lanes ? chains.nsamples - first : kernel.lanes;
    const std::size_t firstRow = static_cast<std::size_t>(first);
    if (chains.start)
        loadStartLanes(*chains.start, firstRow, lanes, static_cast<std::size_t>(active), n, mine.laneSpins);
    if (!kernel.runChains(chains.model, chains.start ? nullptr : chains.P1, streams,
                          static_cast<std::uint32_t>(first), chains.nsweeps, active, mine.laneSpins, mine.words,
                          &control) ||
        control.stopRequested())
        return false;
    sink.takeGroup(firstRow, active, lanes, mine.laneSpins, mine.sinkWords);
    return true;
}

}  // namespace

int gibbsTeamSize(const IsingModel& model, std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run)
{
    const double sweeps = nsweeps > 0 ? nsweeps : 0;
    const double work = static_cast<double>(nsamples) * (sweeps + 1) * model.n * model.n;
    return callWorkers(run, work, gibbsWorkPerThread);
}

const GibbsKernel* gibbsKernelFor(const GibbsKernelSet& set, std::int32_t nsamples, int workers)
{
    const GibbsKernel* narrowest = nullptr;
    const double wanted = 4.0 * (workers > 1 ? workers : 1);
    for (const GibbsKernel& kernel : set.byWidth) {
        if (kernel.lanes == 0)
            continue;
        if (static_cast<double>(nsamples) >= wanted * kernel.lanes)
            return &kernel;
        narrowest = &kernel;
    }
    return narrowest;
}

ChainGroups chainGroupsOf(const GibbsKernel& kernel, const IsingModel& model, std::int32_t nsamples,
                          std::int32_t nsweeps, const SamplerRun& run)
{
    const std::int32_t groups = nsamples > 0 ? (nsamples - 1) / kernel.lanes + 1 : 0;
    const int threads = gibbsTeamSize(model, nsamples, nsweeps, run);
    return {groups, groups < threads ? (groups > 1 ? groups : 1) : threads};
}

CallOutcome driveChainsGrouped(const GibbsKernel& kernel, const GibbsChains& chains, const SamplerRun& run,
                                  ChainSink& sink)
{
    const std::ptrdiff_t n = chains.model.n, lanes = kernel.lanes, sinkWords = sink.workerWords(n);
    const ChainGroups plan = chainGroupsOf(kernel, chains.model, chains.nsamples, chains.nsweeps, run);
    auto scratch = makeTeamScratch([](ScratchCarver&) { return NothingShared{}; },
                                   [n, lanes, sinkWords](ScratchCarver& carve) {
                                       return layOutGroupScratch(carve, n, lanes, sinkWords);
                                   });
    const CallerOrOwnControl control(run.call);
    WorkCursor nextGroup(static_cast<std::uint64_t>(plan.count));
    const int ran = runTeam(plan.workers, control, [&](int workers) { return scratch.allocate(workers); },
                            [&](int worker, int) {
        const GroupScratch mine = scratch.worker(worker);
        std::uint64_t group, end;
        while (nextGroup.claimNext(group, end)) {
            if (!runGroup(kernel, chains, run.streams, static_cast<std::int32_t>(group), mine, control.get(),
                          sink)) {
                control.get().requestStop();
                return;
            }
        }
    });
    if (ran == 0)
        return CallOutcome::noScratch;
    return control.get().stopped() ? CallOutcome::stopped : CallOutcome::done;
}

}  // namespace ising
