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
    const int threads =
        startSamplerCall(session, SamplerModule::quessit, nrhs, ARGUMENT_COUNT, "Four input arguments expected");
    const SamplerArguments in = samplerArguments(nlhs, prhs[W_IN], prhs[B_IN], prhs[NSAMPLES_IN], prhs[P1_IN]);
    SamplerCall call(session, SamplerModule::quessit, threads, in, prhs[W_IN], prhs[B_IN], prhs[P1_IN], plhs);

    double effectiveSamples = 0.0;
    call.finish(importanceSample(call.model(), in.P1, call.nsamples, call.run, call.spins.get(), call.moments,
                                 &effectiveSamples),
                plhs);
    if (call.nsamples > 0 && effectiveSamples < fewestUsefulEffectiveSamples(call.nsamples))
        warnWithFigures(fewEffectiveSamples, effectiveSamples, static_cast<int>(call.nsamples));
}
