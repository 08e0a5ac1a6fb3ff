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
    if (nlhs != RESULT_COUNT)
        fail("Two output argument expected");
    const double* W = realDoubleData(prhs[W_IN], "Matrix W must be a real double array");
    const double* b = realDoubleData(prhs[B_IN], "Vector b must be a real double array");
    const double samples = realScalar(prhs[NSAMPLES_IN], "nsamples must be a real number");
    const double* P1 = realDoubleData(prhs[P1_IN], "Vector P1 must be a real double array");
    const double sweeps = realScalar(prhs[NSWEEPS_IN], "nsweeps must be a real number");

    const std::size_t order = rowCount(prhs[W_IN]);
    const std::int32_t n = static_cast<std::int32_t>(order);
    if (columnCount(prhs[W_IN]) != order)
        fail("Matrix W is not square");
    if (elementCount(prhs[B_IN]) != order)
        fail("Vector b is not the same dimension of W");
    SpinBuffer spins(n);
    if (!spins)
        fail("Insufficient memory");
    const std::int32_t nsamples = countFromDouble(samples);
    if (elementCount(prhs[P1_IN]) != order) {
        spins.release();
        fail("Vector P1 is not the same dimension of W");
    }
    const std::int32_t nsweeps = countFromDouble(sweeps);

    const MomentSums moments{n, createResult(&plhs[DW_OUT], order, order), createResult(&plhs[DB_OUT], order, 1)};
    CallControl control(&hostInterruptPending);
    const SamplerRun run{nextCallStreams(session, SamplerModule::brimmow), threads, &control};
    if (!gibbsSample({n, W, b}, P1, nsamples, nsweeps, run, spins.get(), moments))
        endInterruptedReleasing(spins, plhs, RESULT_COUNT);
}
