// vorlane: exact log partition function of an Ising model.
//
//   logZ             = vorlane(W, b)
//   [logZ table]     = vorlane(W, b)
//   [logZ DW Db]     = vorlane(W, b)
#include "exact_log_partition.h"
#include "ising_model.h"
#include "mex_gateway.h"

#include <cstdint>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, ARGUMENT_COUNT };
enum ResultSlot { LOGZ_OUT, TABLE_OUT, DW_OUT = 1, DB_OUT = 2, MAX_RESULTS = 3 };

// The table holds 2^n doubles and its length must fit a signed 32-bit count.
constexpr std::int32_t largestTableSpins = 30;

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                             const mxArray* prhs[])
{
    // The environment first, as every plug-in reads it.
    const int threads = callThreadsOrFail();
    requireArgumentCount(nrhs, ARGUMENT_COUNT, errors::vorlaneUsage);
    if (nlhs > MAX_RESULTS)
        fail(errors::vorlaneResultUsage);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    const bool wantTable = nlhs == 2;
    const bool wantMoments = nlhs == 3;
    if (wantTable && n > largestTableSpins)
        fail(errors::tableTooLarge);

    SpinBuffer spins(n);

    double* table = nullptr;
    MomentSums moments{n, nullptr, nullptr};
    if (wantTable)
        table = createResult(&plhs[TABLE_OUT], 1, std::size_t{1} << n);
    if (wantMoments)
        moments = createMomentResults(&plhs[DW_OUT], &plhs[DB_OUT], n);

    // Only this thread asks the host; the workers stop at the flag.
    CallControl control(&hostInterruptPending);
    const IsingModel model{n, W, b};
    const double logZ =
        exactLogPartition(model, spins.get(), table, wantMoments ? &moments : nullptr, {threads, &control});
    // A failed call hands back nothing: the table alone may be gigabytes.
    // Every slot after logZ's holds a result made above.
    if (control.stopped())
        endInterruptedReleasing(spins, &plhs[LOGZ_OUT + 1], nlhs > 1 ? nlhs - 1 : 0);
    spins.release();
    createScalarResult(&plhs[LOGZ_OUT], logZ);
}
