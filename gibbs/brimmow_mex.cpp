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
    announceAndSeed(session, SamplerModule::brimmow);
    const int threads = callThreadsOrFail();

    requireArgumentCount(nrhs, ARGUMENT_COUNT, "Five input arguments expected");
    const SamplerArguments in = samplerArguments(nlhs, prhs[W_IN], prhs[B_IN], prhs[NSAMPLES_IN], prhs[P1_IN]);
    const double sweeps = realScalar(prhs[NSWEEPS_IN], "nsweeps must be a real number");
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    SpinBuffer spins(n);
    const std::int32_t nsamples = countFromDouble(in.nsamples);
    requireProbabilitiesOrder(spins, prhs[P1_IN], n);
    const std::int32_t nsweeps = countFromDouble(sweeps);

    const MomentSums moments = createSamplerResults(plhs, n);
    CallControl control(&hostInterruptPending);
    const SamplerRun run{nextCallStreams(session, SamplerModule::brimmow), threads, &control};
    const IsingModel model{n, in.W, in.b};
    // A model with a NaN or infinite entry has no p(s): no chain runs.
    const bool finite = modelIsFinite(model);
    if (!finite)
        fillWithNaN(moments);
    else if (!gibbsSample(model, in.P1, nsamples, nsweeps, run, spins.get(), moments))
        endInterruptedReleasing(spins, plhs, SAMPLER_RESULTS);
    spins.release();
    if (finite && !isSymmetricWithZeroDiagonal(model))
        warn(wNotSymmetric);
    warnIfNotACount(in.nsamples, nsamplesNotACount);
    warnIfNotACount(sweeps, nsweepsNotACount);
}
