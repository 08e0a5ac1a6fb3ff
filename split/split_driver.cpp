// The driver of the three-way split: one team of workers for the whole
// call runs the products one after the other, step by step, with a
// barrier between steps; the results are the products' sums, taken back
// to the model's own spins.
#include "split_products.h"

#include "split_team_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace ising {
namespace split {

namespace {

bool runSlab(ProductRun& run, const ItemRange& slab, bool moments, TeamSteps& steps)
{
    if (!steps.shared([&](int w, int ws) { run.factorSlab(slab, w, ws); }) ||
        !steps.alone([&] { run.multiplySlab(slab); }) ||
        !steps.shared([&](int w, int ws) { run.logWeights(slab, w, ws); }))
        return false;
    if (!moments)
        return steps.alone([&] {
            run.scaleRows(slab);
            run.addSlab();
        });
    return steps.alone([&] { run.scaleRows(slab); }) &&
           steps.shared([&](int w, int ws) { run.sumColumns(slab, w, ws); }) && steps.alone([&] {
               run.rowMoments(slab);
               run.addSlab();
           });
}

// What the team shares: the products in turn, each prepared and finished
// by worker 0.
struct CallWork {
    const GaugedModel& gauged;
    const SplitOptions& options;
    bool moments;
    int products;
    std::vector<ProductSums>& sums;
    CallControl& control;
    std::int64_t rescued = 0;
    bool outOfMemory = false;
    std::unique_ptr<ProductRun> run;
};

void runProducts(CallWork& work, TeamSteps& steps, int workers)
{
    for (int p = 0; p < work.products; ++p) {
        if (steps.stopRequested())
            return;
        const bool prepared = steps.alone([&] {
            work.run.reset(new (std::nothrow)
                               ProductRun(work.gauged, productShape(work.options.groups, p), work.options, work.moments,
                                          work.control));
            work.outOfMemory = !work.run || !work.run->prepare(workers);
        });
        if (!prepared || work.outOfMemory)
            return;
        ProductRun& run = *work.run;
        if (!steps.shared([&](int w, int ws) { run.fillMiddleOuterFactor(w, ws); }))
            return;
        // Read once: worker 0 ends the run while others may still be
        // leaving the last slab's barrier.
        const std::size_t slabs = run.slabCount();
        for (std::size_t i = 0; i < slabs; ++i)
            if (!runSlab(run, run.slab(i), work.moments, steps))
                return;
        if (!steps.alone([&] {
                work.rescued += run.finish(work.sums[static_cast<std::size_t>(p)]);
                work.run.reset();
            }))
            return;
    }
}

bool factorsFit(const SplitGroups& groups, int products)
{
    for (int p = 0; p < products; ++p) {
        const ProductShape shape = productShape(groups, p);
        if (shape.x.size > largestFactorBits || shape.m.size + shape.y.size > largestFactorBits ||
            shape.x.size + shape.m.size > largestFactorBits)
            return false;
    }
    return true;
}

// Means under each entry's owner, back in the model's own spins.
void writeMoments(const GaugedModel& gauged, const SplitGroups& groups, const std::vector<ProductSums>& sums,
                  SplitResult& result)
{
    const std::size_t n = static_cast<std::size_t>(gauged.n);
    for (std::size_t j = 0; j < n; ++j) {
        const ProductSums& s = sums[static_cast<std::size_t>(splitSpinOwner(groups, static_cast<int>(j)))];
        result.Db[j] = s.shift == negativeInfinity ? 0.0 : gauged.reference[j] * (s.first[j] / s.mass);
        result.DW[j + j * n] = 0.0;
        for (std::size_t k = j + 1; k < n; ++k) {
            const ProductSums& t =
                sums[static_cast<std::size_t>(splitPairOwner(groups, static_cast<int>(j), static_cast<int>(k)))];
            const double v = t.shift == negativeInfinity
                                 ? 0.0
                                 : 0.5 * (gauged.reference[j] * gauged.reference[k]) * (t.second[j + k * n] / t.mass);
            result.DW[j + k * n] = v;
            result.DW[k + j * n] = v;
        }
    }
}

// What a NaN or an infinite entry gives, as the enumeration gives it: a
// state scores NaN or +Inf against a bound of +Inf, so every sum is NaN.
void writeNotANumber(int n, SplitResult& result)
{
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const std::size_t size = static_cast<std::size_t>(n);
    for (double& l : result.logMass)
        l = notANumber;
    if (result.DW == nullptr || result.Db == nullptr)
        return;
    std::fill(result.DW, result.DW + size * size, notANumber);
    std::fill(result.Db, result.Db + size, notANumber);
}

}  // namespace

int teamSizeFor(const SplitOptions& options)
{
    if (options.call.splitEveryCall)
        return callThreads(options.call);
    const ProductShape shape = productShape(options.groups, 0);
    const ItemRange rows = sliceRows(shape.x.states(), options.slice);
    const double perRow = static_cast<double>(shape.m.states()) * 20.0 + static_cast<double>(shape.y.states()) * 40.0;
    return workersFor(static_cast<double>(rows.end - rows.begin) * perRow, 2.0e5, callThreads(options.call));
}

}  // namespace split

CallOutcome splitPartition(const IsingModel& model, const SplitOptions& options, SplitResult& result)
{
    using namespace split;
    const bool moments = result.DW != nullptr && result.Db != nullptr;
    const CallerOrOwnControl control(options.call);
    result.rescued = 0;
    for (double& l : result.logMass)
        l = negativeInfinity;

    const int products = moments ? splitProductsForMoments : splitProductsForLogZ;
    if (!finiteModel(model)) {
        writeNotANumber(model.n, result);
        return CallOutcome::done;
    }
    // Factors beyond 2^40 doubles cannot be had: say so before any work.
    if (!factorsFit(options.groups, products))
        return CallOutcome::noScratch;
    GaugedModel gauged;
    std::vector<ProductSums> sums;
    try {
        gauged = gaugeModel(model);
        sums.resize(static_cast<std::size_t>(products));
    } catch (const std::bad_alloc&) {
        return CallOutcome::noScratch;
    }
    if (scoreErrorBound(gauged) > splitScoreTolerance)
        return CallOutcome::outOfRange;
    CallWork work{gauged, options, moments, products, sums, control.get(), 0, false, nullptr};
    TeamBarrier barrier;
    runTeam(teamSizeFor(options), control.get(), [&](int worker, int workers) {
        TeamSteps steps(worker, workers, barrier, control.get());
        runProducts(work, steps, workers);
    });
    work.run.reset();
    if (work.outOfMemory)
        return CallOutcome::noScratch;
    if (control.get().stopped())
        return CallOutcome::stopped;
    result.rescued = work.rescued;
    for (int p = 0; p < products; ++p) {
        const ProductSums& s = sums[static_cast<std::size_t>(p)];
        if (s.shift != negativeInfinity)
            result.logMass[p] = gauged.referenceScore + s.shift + std::log(s.mass);
    }
    if (moments)
        writeMoments(gauged, options.groups, sums, result);
    return CallOutcome::done;
}

}  // namespace ising
