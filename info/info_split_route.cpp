// isinginfo's split route: one statistics call per distinct temperature.
#include "info_split_route.h"

#include "split_statistics.h"

#include <algorithm>
#include <new>
#include <vector>

namespace ising {

namespace {

// The temperature that scales a model most: the smallest.
double coldest(const InfoRequest& request)
{
    // Starting at 1 counts the T = 1 run that is made for every request: temperatures {2, 0.5}
    // give 0.5, {2} gives 1.
    double T = 1.0;
    for (std::size_t t = 0; t < request.temperatureCount; ++t)
        T = std::min(T, request.temperatures[t]);
    return T;
}

// Owns the scaled copies; a view points into them and must not outlive this object.
struct ScaledModel {
    std::vector<double> W, b;
    IsingModel view(std::int32_t n) const { return {n, W.data(), b.data()}; }
};

// The score is linear in W and b, so dividing both by T turns the distribution at temperature T
// into a plain T = 1 problem. The copies may throw bad_alloc, which both callers catch.
ScaledModel scaledModel(const IsingModel& model, double T)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    ScaledModel m{std::vector<double>(model.W, model.W + n * n), std::vector<double>(model.b, model.b + n)};
    for (double& w : m.W)
        w /= T;
    for (double& v : m.b)
        v /= T;
    return m;
}

SplitOptions optionsFor(std::int32_t n, const CallContext& call)
{
    SplitOptions options;
    options.groups = defaultSplitGroups(n);
    options.call = call;
    return options;
}

}  // namespace

bool infoTakesSplit(std::int32_t n, const InfoRequest& request)
{
    return !request.triplets && !request.fisher && n >= infoSplitCrossover && n <= infoSplitLargestModel;
}

SplitRange infoSplitRange(const IsingModel& model, const InfoRequest& request)
{
    const double T = coldest(request);
    if (T == 1.0)
        return splitRange(model);
    try {
        const ScaledModel m = scaledModel(model, T);
        return splitRange(m.view(model.n));
    } catch (const std::bad_alloc&) {
        // Without memory for the copy, the range reported is that of the unscaled model.
        return splitRange(model);
    }
}

CallOutcome splitModelInfo(const IsingModel& model, const InfoRequest& request, InfoResults& results,
                           const CallContext& call)
{
    const SplitOptions options = optionsFor(model.n, call);
    SplitStatistics unit;
    // Only the T = 1 call is given the synchrony output; the calls on scaled models leave this
    // member at its default.
    unit.synchrony = results.synchrony;
    CallOutcome outcome = splitStatistics(model, options, unit);
    if (outcome != CallOutcome::done)
        return outcome;
    results.logZ = unit.logZ;
    results.meanScore = unit.meanScore;
    // Follows from log p(s) = E(s) - log Z, averaged over the states and negated.
    results.entropy = unit.logZ - unit.meanScore;
    for (std::size_t t = 0; t < request.temperatureCount; ++t) {
        const double T = request.temperatures[t];
        // Var(E/T) is the plain score variance here, so the first call already has it and no
        // second one is made.
        if (T == 1.0) {
            results.heatCapacity[t] = unit.scoreVariance;
            continue;
        }
        SplitStatistics warm;
        try {
            const ScaledModel m = scaledModel(model, T);
            outcome = splitStatistics(m.view(model.n), options, warm);
        } catch (const std::bad_alloc&) {
            return CallOutcome::noScratch;
        }
        // Stopping here leaves the heat capacities of earlier temperatures written and the later
        // ones untouched.
        if (outcome != CallOutcome::done)
            return outcome;
        // The scaled model's scores are already E/T, so no division by T^2 follows: at T = 2, a
        // Var(E) of 8 arrives as 2.
        results.heatCapacity[t] = warm.scoreVariance;
    }
    return CallOutcome::done;
}

}  // namespace ising
