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
enum ResultSlot { DW_OUT, DB_OUT, RESULT_COUNT };

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                             const mxArray* prhs[])
{
    static SamplerSession session;
    announceAndSeed(session, SamplerModule::quessit);
    const int threads = callThreadsOrFail();

    if (nrhs != ARGUMENT_COUNT)
        fail("Four input arguments expected");
    requireSamplerResults(nlhs);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const double samples = sampleCountArgument(prhs[NSAMPLES_IN]);
    const double* P1 = probabilitiesArgument(prhs[P1_IN]);
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    SpinBuffer spins(n);
    const std::int32_t nsamples = countFromDouble(samples);
    requireProbabilitiesOrder(spins, prhs[P1_IN], n);

    const MomentSums moments = createMomentResults(&plhs[DW_OUT], &plhs[DB_OUT], n);
    CallControl control(&hostInterruptPending);
    const SamplerRun run{nextCallStreams(session, SamplerModule::quessit), threads, &control};
    if (!importanceSample({n, W, b}, P1, nsamples, run, spins.get(), moments))
        endInterruptedReleasing(spins, plhs, RESULT_COUNT);
}
