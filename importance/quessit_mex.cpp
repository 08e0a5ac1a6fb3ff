// quessit: importance-sampling estimates of the derivatives of log Z.
//
//   [DW Db] = quessit(W, b, nsamples, P1)
#include "importance_sampler.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "model_checks.h"
#include "sample_count.h"

#include <cstddef>
#include <cstdint>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, NSAMPLES_IN, P1_IN, ARGUMENT_COUNT };

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    static SamplerSession session;
    announceAndSeed(session, SamplerModule::quessit);
    const int threads = callThreadsOrFail();

    requireArgumentCount(nrhs, ARGUMENT_COUNT, "Four input arguments expected");
    const SamplerArguments in = samplerArguments(nlhs, prhs[W_IN], prhs[B_IN], prhs[NSAMPLES_IN], prhs[P1_IN]);
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    SpinBuffer spins(n);
    const std::int32_t nsamples = countFromDouble(in.nsamples);
    requireProbabilitiesOrder(spins, prhs[P1_IN], n);

    const MomentSums moments = createSamplerResults(plhs, n);
    CallControl control(&hostInterruptPending);
    const SamplerRun run{nextCallStreams(session, SamplerModule::quessit), threads, &control};
    const IsingModel model{n, in.W, in.b};
    // A model with a NaN or infinite entry has no p(s): nothing is drawn.
    const bool finite = modelIsFinite(model);
    double effectiveSamples = 0.0;
    if (!finite)
        fillWithNaN(moments);
    else if (!importanceSample(model, in.P1, nsamples, run, spins.get(), moments, &effectiveSamples))
        endInterruptedReleasing(spins, plhs, SAMPLER_RESULTS);
    spins.release();
    warnIfNotACount(in.nsamples, nsamplesNotACount);
    if (leavesUnitInterval(in.P1, static_cast<std::size_t>(n)))
        warn(p1OutOfRange);
    if (finite && nsamples > 0 && effectiveSamples < fewestUsefulEffectiveSamples(nsamples))
        warnWithFigures(fewEffectiveSamples, effectiveSamples, static_cast<int>(nsamples));
}
