// quessit: importance-sampling estimates of the derivatives of log Z.
//
//   [DW Db] = quessit(W, b, nsamples, P1)
#include "importance_sampler.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "sample_count.h"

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
    const SamplerRun run{nextCallStreams(session, SamplerModule::quessit), {threads, &control}};
    double effectiveSamples = 0.0;
    if (!importanceSample({n, in.W, in.b}, in.P1, nsamples, run, spins.get(), moments, &effectiveSamples))
        endInterruptedReleasing(spins, plhs, SAMPLER_RESULTS);
    spins.release();
    warnIfNotACount(in.nsamples, nsamplesNotACount);
    if (nsamples > 0 && effectiveSamples < fewestUsefulEffectiveSamples(nsamples))
        warnWithFigures(fewEffectiveSamples, effectiveSamples, static_cast<int>(nsamples));
}
