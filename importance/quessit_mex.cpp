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

// The enumerators are positions in prhs, in the order of the MATLAB call, so ARGUMENT_COUNT comes
// out as 4 and must stay last.
enum ArgumentSlot { W_IN, B_IN, NSAMPLES_IN, P1_IN, ARGUMENT_COUNT };

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // Static, so one session outlives each call and is handed to the next.
    static SamplerSession session;
    const int threads =
        startSamplerCall(session, SamplerModule::quessit, nrhs, ARGUMENT_COUNT, errors::quessitUsage);
    const SamplerArguments in = samplerArguments(nlhs, prhs[W_IN], prhs[B_IN], prhs[NSAMPLES_IN], prhs[P1_IN]);
    SamplerCall call(session, SamplerModule::quessit, threads, in, prhs[W_IN], prhs[B_IN], prhs[P1_IN], plhs);

    const IsingModel model = call.model();
    // A model with a NaN or infinite entry has no p(s): nothing is drawn.
    const bool finite = modelIsFinite(model);
    // With a non-finite model the || below skips importanceSample, so the call counts as finished
    // and effectiveSamples keeps its 0.0.
    if (!finite)
        fillWithNaN(call.moments);
    double effectiveSamples = 0.0;
    const bool finished = !finite || importanceSample(model, in.P1, call.nsamples, call.run, call.spins.get(),
                                                      call.moments, &effectiveSamples);
    call.finish(finished, plhs);
    if (leavesUnitInterval(in.P1, static_cast<std::size_t>(call.n)))
        warn(warnings::p1OutOfRange);
    // Testing finite first keeps that untouched 0.0 from raising the warning. The threshold is 10
    // for 500 samples and 50 for 5000; a NaN figure compares false and gives no warning.
    if (finite && call.nsamples > 0 && effectiveSamples < fewestUsefulEffectiveSamples(call.nsamples))
        warnWithFigures(warnings::fewEffectiveSamples, effectiveSamples, static_cast<int>(call.nsamples));
}
