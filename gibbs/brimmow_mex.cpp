// brimmow: Gibbs-sampling estimates of the derivatives of log Z.
//
//   [DW Db] = brimmow(W, b, nsamples, P1, nsweeps)
#include "gibbs_sampler.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "model_checks.h"
#include "sample_count.h"

#include <cstdint>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, NSAMPLES_IN, P1_IN, NSWEEPS_IN, ARGUMENT_COUNT };

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    static SamplerSession session;
    const int threads =
        startSamplerCall(session, SamplerModule::brimmow, nrhs, ARGUMENT_COUNT, errors::brimmowUsage);
    const SamplerArguments in = samplerArguments(nlhs, prhs[W_IN], prhs[B_IN], prhs[NSAMPLES_IN], prhs[P1_IN]);
    const double sweeps = realScalar(prhs[NSWEEPS_IN], errors::nsweepsNotReal);
    SamplerCall call(session, SamplerModule::brimmow, threads, in, prhs[W_IN], prhs[B_IN], prhs[P1_IN], plhs);
    const std::int32_t nsweeps = countFromDouble(sweeps);

    const IsingModel model = call.model();
    // A model with a NaN or infinite entry has no p(s): no chain runs.
    const bool finite = modelIsFinite(model);
    if (!finite)
        fillWithNaN(call.moments);
    const bool finished =
        !finite || gibbsSample(model, in.P1, call.nsamples, nsweeps, call.run, call.spins.get(), call.moments);
    call.finish(finished, plhs, finite && !isSymmetricWithZeroDiagonal(model) ? &warnings::wNotSymmetric : nullptr);
    warnIfNotACount(sweeps, warnings::nsweepsNotACount);
}
