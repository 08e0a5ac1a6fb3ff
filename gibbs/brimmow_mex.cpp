// brimmow: Gibbs-sampling estimates of the derivatives of log Z.
//
//   [DW Db] = brimmow(W, b, nsamples, P1, nsweeps)
#include "gibbs_sampler.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "sample_count.h"

#include <cstdint>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, NSAMPLES_IN, P1_IN, NSWEEPS_IN, ARGUMENT_COUNT };
enum ResultSlot { DW_OUT, DB_OUT, RESULT_COUNT };

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                             const mxArray* prhs[])
{
    static SamplerSession session;
    announceAndSeed(session, SamplerModule::brimmow);
    const int threads = callThreadsOrFail();

    if (nrhs != ARGUMENT_COUNT)
        fail("Five input arguments expected");
    requireSamplerResults(nlhs);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const double samples = sampleCountArgument(prhs[NSAMPLES_IN]);
    const double* P1 = probabilitiesArgument(prhs[P1_IN]);
    const double sweeps = realScalar(prhs[NSWEEPS_IN], "nsweeps must be a real number");
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    SpinBuffer spins(n);
    const std::int32_t nsamples = countFromDouble(samples);
    requireProbabilitiesOrder(spins, prhs[P1_IN], n);
    const std::int32_t nsweeps = countFromDouble(sweeps);

    const MomentSums moments = createMomentResults(&plhs[DW_OUT], &plhs[DB_OUT], n);
    CallControl control(&hostInterruptPending);
    const SamplerRun run{nextCallStreams(session, SamplerModule::brimmow), threads, &control};
    if (!gibbsSample({n, W, b}, P1, nsamples, nsweeps, run, spins.get(), moments))
        endInterruptedReleasing(spins, plhs, RESULT_COUNT);
}
