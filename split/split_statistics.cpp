// The driver of the split's statistics: one team of workers runs the one
// product step by step, with a barrier between steps; then the sums become
// log Z, the score's mean and variance and P(K).
#include "split_statistics.h"

#include "split_statistics_run.h"
#include "split_team_steps.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace ising {
namespace split {

namespace {

// The statistics take the product whose middle group is B.
constexpr int statisticsProduct = 0;

// Runs after logWeights, which leaves each entry's weight per unit of product in `second`, and
// before multiplyMoments, which overwrites it. Each count's product lands in `first`, so it must
// be binned before the next count's replaces it. Without synchrony classCount() is 0 and this
// succeeds at once.
bool runSynchrony(StatisticsRun& run, const ItemRange& slab, TeamSteps& steps)
{
    for (std::size_t k = 0; k < run.classCount(); ++k)
        if (!steps.alone([&] { run.multiplyClass(slab, k); }) ||
            !steps.shared([&](int w, int ws) { run.binClass(slab, k, w, ws); }))
            return false;
    return true;
}

bool runSlab(StatisticsRun& run, const ItemRange& slab, TeamSteps& steps)
{
    // The && chain fixes the order and drops the remaining steps as soon as one returns false.
    // logWeights marks rescued entries with -1 in the product and clears the row bins, so it has
    // to precede the binning and entryMoments, which rely on both.
    return steps.shared([&](int w, int ws) { run.factorSlab(slab, w, ws); }) &&
           steps.alone([&] { run.multiplyWhole(slab); }) &&
           steps.shared([&](int w, int ws) { run.logWeights(slab, w, ws); }) &&
           steps.alone([&] { run.scaleRows(slab); }) && runSynchrony(run, slab, steps) &&
           steps.alone([&] { run.multiplyMoments(slab); }) &&
           steps.shared([&](int w, int ws) { run.entryMoments(slab, w, ws); }) &&
           steps.alone([&] { run.addSlab(slab); });
}

// One instance serves the whole team; outOfMemory is written only inside a step run alone.
struct CallWork {
    StatisticsRun& run;
    bool outOfMemory = false;
};

void runProduct(CallWork& work, TeamSteps& steps, int workers)
{
    StatisticsRun& run = work.run;
    // One worker allocates for all, then every worker reads the same flag, so the team leaves
    // together.
    if (!steps.alone([&] { work.outOfMemory = !run.prepare(workers); }) || work.outOfMemory)
        return;
    // This factor depends on M and Y but not on the rows of X, so one filling serves every slab.
    if (!steps.shared([&](int w, int ws) { run.fillRightFactor(w, ws); }))
        return;
    // Rounded up: 1024 row states in slabs of 300 give 4 slabs, the last of 124 rows.
    const std::size_t slabs = run.slabCount();
    for (std::size_t i = 0; i < slabs; ++i)
        if (!runSlab(run, run.slab(i), steps))
            return;
}

void writeNotANumber(int n, SplitStatistics& result)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    result.logZ = result.meanScore = result.scoreVariance = notANumber;
    if (result.synchrony)
        std::fill(result.synchrony, result.synchrony + n + 1, notANumber);
}

// The sums are in units of exp(shift), with scores relative to the reference. Reference 5, shift 2
// and weight 4 give log Z = 7 + log 4 = 8.386. In the variance and the bins the unit cancels:
// deviations of 6 give 1.5, a bin of 1 gives 0.25.
void writeResults(const GaugedModel& gauged, const StatisticsSums& sums, SplitStatistics& result)
{
    const ScoreMoments& m = sums.moments;
    result.logZ = gauged.referenceScore + sums.shift + std::log(m.weight);
    result.meanScore = gauged.referenceScore + m.mean;
    result.scoreVariance = m.deviations / m.weight;
    if (result.synchrony)
        for (std::size_t k = 0; k < sums.bins.size(); ++k)
            result.synchrony[k] = sums.bins[k] / m.weight;
}

}  // namespace

}  // namespace split

CallOutcome splitStatistics(const IsingModel& model, const SplitOptions& options, SplitStatistics& result)
{
    using namespace split;
    const CallerOrOwnControl control(options.call);
    // Set before the early returns, so each of them leaves a defined count.
    result.rescued = 0;
    if (!finiteModel(model)) {
        writeNotANumber(model.n, result);
        return CallOutcome::done;
    }
    const ProductShape shape = productShape(options.groups, statisticsProduct);
    if (shape.x.size > largestFactorBits || shape.m.size + shape.y.size > largestFactorBits ||
        shape.x.size + shape.m.size > largestFactorBits)
        return CallOutcome::noScratch;
    // The run keeps a reference to this model, so it is declared first and destroyed last.
    GaugedModel gauged;
    std::unique_ptr<StatisticsRun> run;
    try {
        gauged = gaugeModel(model);
        if (scoreErrorBound(gauged) > splitScoreTolerance)
            return CallOutcome::outOfRange;
        run.reset(new StatisticsRun(gauged, shape, result.synchrony != nullptr, options.slabRows, control.get()));
    } catch (const std::bad_alloc&) {
        return CallOutcome::noScratch;
    }
    CallWork work{*run};
    TeamBarrier barrier;
    runTeam(teamSizeFor(options), control.get(), [&](int worker, int workers) {
        TeamSteps steps(worker, workers, barrier, control.get());
        runProduct(work, steps, workers);
    });
    if (work.outOfMemory)
        return CallOutcome::noScratch;
    // A stop makes the steps skip rows, so the sums may be partial and are not written out.
    if (control.get().stopped())
        return CallOutcome::stopped;
    result.rescued = run->rescued();
    writeResults(gauged, run->sums(), result);
    return CallOutcome::done;
}

double splitStatisticsBytes(const SplitGroups& groups, int workers)
{
    const split::ProductShape shape = split::productShape(groups, split::statisticsProduct);
    const int n = groups.size[0] + groups.size[1] + groups.size[2];
    // The three copies of the M-by-Y factor alone, as a double because the size may not fit an
    // integer: |M| + |Y| = 30 gives 24 GiB.
    if (shape.x.size > split::largestFactorBits || shape.m.size + shape.y.size > split::largestFactorBits)
        return std::ldexp(8.0, shape.m.size + shape.y.size) * 3.0;
    const std::size_t rows = split::StatisticsRun::slabRowsFor(shape, n);
    return static_cast<double>(split::StatisticsRun::scratchBytes(shape, n, rows, workers));
}

}  // namespace ising
