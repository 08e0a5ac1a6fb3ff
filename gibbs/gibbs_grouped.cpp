// The Gibbs sampler in groups of chains, on one of the fast kernels and up
// to a team of threads.  Each worker takes the next group, runs its chains
// side by side and adds their final states' counts to the results.  The
// counts are exact integers, so neither the order in which groups finish
// nor the number of workers changes a bit.
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"
#include "scratch_carver.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ising {

namespace {

// Set bits of m, without the compiler's popcount builtin (a runtime call
// where the instruction set lacks it).
std::int32_t bitCount(std::uint32_t m)
{
    m = m - ((m >> 1) & 0x55555555u);
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    m = (m + (m >> 4)) & 0x0f0f0f0fu;
    return static_cast<std::int32_t>((m * 0x01010101u) >> 24);
}

// The count of the plain addRawMoments over the group's active chains, in
// one addition per element: d = s_j s_k - [j==k] summed over chains is
// active - 2 (chains where s_j != s_k) - [j==k] active.  The sums stay exact
// integers, so adding a group's count at once gives the very value that
// adding its chains one by one gives.
void addGroupCounts(const MomentSums& sums, const double* laneSpins, std::size_t lanes, std::int32_t active,
                    std::uint32_t* plusLanes)
{
    const std::size_t n = static_cast<std::size_t>(sums.n);
    const std::uint32_t chains = active >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << active) - 1u;
    for (std::size_t l = 0; l < n; ++l) {
        std::uint32_t plus = 0;
        for (std::size_t c = 0; c < lanes; ++c)
            plus |= static_cast<std::uint32_t>(laneSpins[l * lanes + c] > 0) << c;
        plusLanes[l] = plus & chains;
    }
    for (std::size_t j = 0; j < n; ++j) {
        double* column = sums.DW + j * n;
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t differ = bitCount((plusLanes[j] ^ plusLanes[k]) & chains);
            const std::int32_t d = active - 2 * differ - (k == j ? active : 0);
            column[k] = column[k] + static_cast<double>(d);
        }
        sums.Db[j] = sums.Db[j] + static_cast<double>(2 * bitCount(plusLanes[j]) - active);
    }
}

// One worker's scratch: a group's spins, its draws of one sweep and its
// plus-lane masks.
struct GroupScratch {
    double* laneSpins;        // n x lanes
    std::uint32_t* words;     // n x lanes draws
    std::uint32_t* plusLanes; // n masks
};

GroupScratch layOutGroupScratch(ScratchCarver& carve, std::ptrdiff_t n, std::ptrdiff_t lanes)
{
    GroupScratch g;
    g.laneSpins = carve.take<double>(n * lanes);
    g.words = carve.take<std::uint32_t>(n * lanes);
    g.plusLanes = carve.take<std::uint32_t>(n + 1);
    return g;
}

struct NothingShared {};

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

GroupedOutcome gibbsSampleGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                                  std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run,
                                  const MomentSums& moments)
{
    const std::ptrdiff_t n = model.n, lanes = kernel.lanes;
    const ChainGroups plan = chainGroupsOf(kernel, model, nsamples, nsweeps, run);
    const std::int32_t groups = plan.count;
    const int threads = plan.workers;

    auto scratch = makeTeamScratch([](ScratchCarver&) { return NothingShared{}; },
                                   [n, lanes](ScratchCarver& carve) { return layOutGroupScratch(carve, n, lanes); });
    const ControlOr control(run.call);
    WorkCursor nextGroup(static_cast<std::uint64_t>(groups));
    std::mutex countsMutex;
    const int ran = runTeam(threads, control, [&](int workers) { return scratch.allocate(workers); },
                            [&](int worker, int) {
        const GroupScratch mine = scratch.worker(worker);
        std::uint64_t group, end;
        while (nextGroup.claimNext(group, end)) {
            const std::int32_t first = static_cast<std::int32_t>(group) * kernel.lanes;
            const std::int32_t active = nsamples - first < kernel.lanes ? nsamples - first : kernel.lanes;
            if (!kernel.runChains(model, P1, run.streams, static_cast<std::uint32_t>(first), nsweeps, active,
                                  mine.laneSpins, mine.words, &control.get()) ||
                control.get().stopRequested()) {
                control.get().requestStop();
                return;
            }
            std::lock_guard<std::mutex> lock(countsMutex);
            addGroupCounts(moments, mine.laneSpins, static_cast<std::size_t>(lanes), active, mine.plusLanes);
        }
    });
    if (ran == 0)
        return GroupedOutcome::noScratch;
    if (control.get().stopped())
        return GroupedOutcome::stopped;

    const double chains = static_cast<double>(nsamples);
    normaliseMoments(moments, 2.0 * chains, chains);
    return GroupedOutcome::done;
}

}  // namespace ising
