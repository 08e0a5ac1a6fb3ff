// Gibbs chains that return their states: plainly, one chain at a time, and
// in groups of chains on the sampler's kernels over a team of threads.
// Each group writes the rows of its own chains, so the groups need no lock
// and any number of workers gives the same bits.
#include "gibbs_states.h"

#include "gibbs_kernels.h"
#include "gibbs_sampler.h"
#include "sampler_stream.h"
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
    // Turns rows into lanes: the values of spin l for all chains of the group lie side by side, so
    // a kernel loads four chains at once. With 8 lanes, spin 2 of lane 3 is at 2 * 8 + 3 = 19.
    for (std::size_t l = 0; l < n; ++l)
        for (std::size_t c = 0; c < lanes; ++c)
            laneSpins[l * lanes + c] = c < active ? startSpin(start, first + c, l) : 1.0;
}

// Copies back the active lanes only. A padding lane has no row in `out`: its index would fall into
// the next column or past the end.
void storeLanes(const StateRows& out, std::size_t first, std::size_t lanes, std::size_t active, std::size_t n,
                const double* laneSpins)
{
    for (std::size_t l = 0; l < n; ++l)
        for (std::size_t c = 0; c < active; ++c)
            storeSpin(out, first + c, l, laneSpins[l * lanes + c]);
}

// One worker's scratch: a group's spins and its draws of one sweep.
struct GroupScratch {
    double* laneSpins;     // n x lanes
    std::uint32_t* words;  // n x lanes draws
};

// Sized by the kernel's full width, not by the active chains, because the kernel also fills the
// draws and initial spins of padding lanes.
GroupScratch layOutGroupScratch(ScratchCarver& carve, std::ptrdiff_t n, std::ptrdiff_t lanes)
{
    GroupScratch g;
    g.laneSpins = carve.take<double>(n * lanes);
    g.words = carve.take<std::uint32_t>(n * lanes);
    return g;
}

// The team's scratch has a shared part and a part for each worker; groups need no shared buffers,
// so the shared part is empty.
struct NothingShared {};

// Runs one group's chains from their start, or from P1, and stores their
// final states; false once the call is stopped.
bool runGroup(const GibbsKernel& kernel, const IsingModel& model, const double* P1, const StartRows* start,
              std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run, const StateRows& out,
              std::int32_t group, const GroupScratch& mine, CallControl& control)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    const std::size_t lanes = static_cast<std::size_t>(kernel.lanes);
    const std::int32_t first = group * kernel.lanes;
    // The last group may be short: 10 chains on 8 lanes make group 1 start at chain 8 with 2
    // active lanes and 6 of padding.
    const std::int32_t active = nsamples - first < kernel.lanes ? nsamples - first : kernel.lanes;
    const std::size_t firstRow = static_cast<std::size_t>(first);
    if (start)
        loadStartLanes(*start, firstRow, lanes, static_cast<std::size_t>(active), n, mine.laneSpins);
    // A null P1 makes the kernel keep the spins just loaded; passing P1 here would overwrite them
    // with initial draws. The second check is needed because the kernel asks only before each
    // sweep, so it misses a stop that comes during the last one, or any stop when there are no
    // sweeps.
    if (!kernel.runChains(model, start ? nullptr : P1, run.streams, static_cast<std::uint32_t>(first), nsweeps,
                          active, mine.laneSpins, mine.words, &control) ||
        control.stopRequested())
        return false;
    storeLanes(out, firstRow, lanes, static_cast<std::size_t>(active), n, mine.laneSpins);
    return true;
}

// Splits the chains into groups that the workers claim from one cursor, each reusing its own
// scratch from group to group. Which worker runs a group does not matter, since the group number
// alone fixes its streams and rows.
GroupedOutcome gibbsStatesGrouped(const GibbsKernel& kernel, const IsingModel& model, const double* P1,
                                  const StartRows* start, std::int32_t nsamples, std::int32_t nsweeps,
                                  const SamplerRun& run, const StateRows& out)
{
    const std::ptrdiff_t n = model.n, lanes = kernel.lanes;
    const ChainGroups plan = chainGroupsOf(kernel, model, nsamples, nsweeps, run);
    auto scratch = makeTeamScratch([](ScratchCarver&) { return NothingShared{}; },
                                   [n, lanes](ScratchCarver& carve) { return layOutGroupScratch(carve, n, lanes); });
    // Workers reach the control by reference, since they use it to stop one another as well as to
    // hear the caller.
    const ControlOr control(run.call);
    WorkCursor nextGroup(static_cast<std::uint64_t>(plan.count));
    const int ran = runTeam(plan.workers, control, [&](int workers) { return scratch.allocate(workers); },
                            [&](int worker, int) {
        const GroupScratch mine = scratch.worker(worker);
        std::uint64_t group, end;
        // Only the first index of a claim is run and `end` is not read, so this loop relies on
        // claims of a single group; a wider claim would leave rows unwritten.
        while (nextGroup.claimNext(group, end)) {
            if (!runGroup(kernel, model, P1, start, nsamples, nsweeps, run, out, static_cast<std::int32_t>(group),
                          mine, control.get())) {
                // Passes the stop on, so that workers in the middle of a group leave at their next
                // check between sweeps.
                control.get().requestStop();
                return;
            }
        }
    });
    // No worker ran, so `out` is still unwritten and the caller can run the plain chains from the
    // start.
    if (ran == 0)
        return GroupedOutcome::noScratch;
    return control.get().stopped() ? GroupedOutcome::stopped : GroupedOutcome::done;
}

}  // namespace

// Reads P1 only when `start` is null. A stop is noticed between chains, when the rows of earlier
// chains are already written.
bool gibbsStatesPlain(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                      std::int32_t nsweeps, const CallStreams& streams, std::int32_t* spins, const StateRows& out,
                      CallControl* control)
{
    for (std::int32_t chain = 0; chain < nsamples; ++chain) {
        if (stopRequested(control))
            return false;
        const std::size_t row = static_cast<std::size_t>(chain);
        StreamReader draws(streams, static_cast<std::uint32_t>(chain));
        for (std::int32_t j = 0; j < model.n; ++j) {
            if (!start) {
                spins[j] = spinFromWord(P1[j], draws.next());
                continue;
            }
            spins[j] = static_cast<std::int32_t>(startSpin(*start, row, static_cast<std::size_t>(j)));
            // With n = 3 this passes over draws 0 to 2, so the first sweep takes 3 to 5, just
            // where the kernels begin it. Without sweeps nothing reads the stream afterwards, so
            // there is nothing to skip.
            if (nsweeps > 0)
                (void)draws.next();  // the initial draw's place in the stream
        }
        for (std::int32_t sweep = 0; sweep < nsweeps; ++sweep)
            gibbsSweep(model, spins, draws);
        // Reached with no sweeps too, which then stores the starting state itself.
        for (std::int32_t j = 0; j < model.n; ++j)
            storeSpin(out, row, static_cast<std::size_t>(j), static_cast<double>(spins[j]));
    }
    return true;
}

bool gibbsStatesOn(SimdTarget target, const IsingModel& model, const double* P1, const StartRows* start,
                   std::int32_t nsamples, std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins,
                   const StateRows& out)
{
    const GibbsKernelSet* set = gibbsKernelsFor(target);
    // The team size comes first because the kernel's width depends on it: more workers may call
    // for narrower groups, so that each gets several.
    const GibbsKernel* kernel = set ? gibbsKernelFor(*set, nsamples, gibbsTeamSize(model, nsamples, nsweeps, run)) : nullptr;
    if (kernel) {
        const GroupedOutcome outcome = gibbsStatesGrouped(*kernel, model, P1, start, nsamples, nsweeps, run, out);
        // A stopped call must return false here; going on to the plain chains would redo the work
        // the caller asked to end.
        if (outcome != GroupedOutcome::noScratch)
            return outcome == GroupedOutcome::done;
    }
    return gibbsStatesPlain(model, P1, start, nsamples, nsweeps, run.streams, spins, out, run.call.control);
}

bool gibbsStates(const IsingModel& model, const double* P1, const StartRows* start, std::int32_t nsamples,
                 std::int32_t nsweeps, const SamplerRun& run, std::int32_t* spins, const StateRows& out)
{
    const double sweeps = nsweeps > 0 ? nsweeps : 0;
    // The same measure and threshold as gibbsSample. With n = 16 and 4 chains, 3 sweeps give 3072
    // and run plainly, while 4 give 4096, which is not below the limit, and go to the kernels.
    // Zero or negative sweeps make the work 0, so such calls stay plain.
    const double work = static_cast<double>(nsamples) * sweeps * model.n * model.n;
    if (work < gibbsDispatchSmallestWork)
        return gibbsStatesPlain(model, P1, start, nsamples, nsweeps, run.streams, spins, out, run.call.control);
    return gibbsStatesOn(widestSimdTarget(), model, P1, start, nsamples, nsweeps, run, spins, out);
}

}  // namespace ising
