// isinginfo_exact: what an Ising model says about itself, exactly
// (isinginfo's exact method): by visiting all 2^n states once, or past the
// crossover and without the moment statistics through the three-way
// split's product.
//
//   info = isinginfo_exact(W, b)
//   info = isinginfo_exact(W, b, temperatures, triplets, fisher)
#include "info_split_route.h"
#include "info_statistics.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "split_statistics.h"

#include <cmath>
#include <cstdint>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, TEMPERATURES_IN, TRIPLETS_IN, FISHER_IN, FULL_ARGUMENT_COUNT };
constexpr int MODEL_ARGUMENT_COUNT = 2;
constexpr int INFO_OUT = 0;

// The temperatures in place (T = 1 when none are given): the call holds no
// memory of its own while the host may still end it.
struct Temperatures {
    const double* values;
    std::size_t count;
};
const double unitTemperature = 1.0;

Temperatures temperaturesOrFail(const mxArray* a)
{
    const double* data = realDoubleData(a, errors::badTemperatures);
    const std::size_t count = elementCount(a);
    for (std::size_t i = 0; i < count; ++i)
        if (!(data[i] > 0) || !std::isfinite(data[i]))
            fail(errors::badTemperatures);
    return count == 0 ? Temperatures{&unitTemperature, 1} : Temperatures{data, count};
}

bool flagOrFail(const mxArray* a)
{
    const double v = realScalar(a, errors::badFlag);
    if (v != 0 && v != 1)
        fail(errors::badFlag);
    return v != 0;
}

std::uint64_t binomialCount(std::uint64_t n, std::uint64_t k)
{
    std::uint64_t c = 1;
    for (std::uint64_t i = 0; i < k; ++i)
        c = c * (n - i) / (i + 1);
    return n < k ? 0 : c;
}

// The result struct, its arrays made before the work so that a call short
// of memory fails before it starts.
const char* const* const fieldNames = infoFieldNames;

double* matrixField(mxArray* info, InfoField f, std::size_t rows, std::size_t columns)
{
    mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
    mxSetField(info, 0, fieldNames[f], a);
    return mxGetPr(a);
}

InfoResults createInfo(mxArray** slot, std::int32_t n, const Temperatures& temperatures,
                       const InfoRequest& request)
{
    *slot = mxCreateStructMatrix(1, 1, FIELDS, const_cast<const char**>(fieldNames));
    const std::size_t order = static_cast<std::size_t>(n), P = order * (order + 1) / 2;
    InfoResults r;
    r.heatCapacity = matrixField(*slot, HEAT, 1, temperatures.count);
    double* t = matrixField(*slot, TEMPERATURES, 1, temperatures.count);
    for (std::size_t i = 0; i < temperatures.count; ++i)
        t[i] = temperatures.values[i];
    r.synchrony = matrixField(*slot, SYNCHRONY, order + 1, 1);
    const std::size_t tripletCount = static_cast<std::size_t>(binomialCount(order, 3));
    r.triplets = request.triplets ? matrixField(*slot, TRIPLETS, tripletCount, 1) : nullptr;
    r.fisher = request.fisher ? matrixField(*slot, FISHER, P, P) : nullptr;
    return r;
}

void setScalars(mxArray* info, const InfoResults& r)
{
    mxSetField(info, 0, fieldNames[LOGZ], mxCreateDoubleScalar(r.logZ));
    mxSetField(info, 0, fieldNames[ENTROPY], mxCreateDoubleScalar(r.entropy));
    mxSetField(info, 0, fieldNames[ENTROPY_BITS], mxCreateDoubleScalar(r.entropy / std::log(2.0)));
    mxSetField(info, 0, fieldNames[MEAN_SCORE], mxCreateDoubleScalar(r.meanScore));
}

constexpr double bytesPerGibibyte = 1073741824.0;

// The split route's refusals before any work: a model (at its coldest
// temperature) beyond the split's range, a call beyond the machine's memory.
void refuseSplitCall(const IsingModel& model, const InfoRequest& request, int threads)
{
    const SplitRange range = infoSplitRange(model, request);
    if (range.finite && !range.kept())
        failWithFigures(errors::outOfRange, range.scale, range.largestScale);
    const double bytes = splitStatisticsBytes(defaultSplitGroups(model.n), threads);
    const double memory = machineMemoryBytes();
    if (memory > 0.0 && bytes > memory)
        failWithFigures(errors::tooLarge, bytes / bytesPerGibibyte, memory / bytesPerGibibyte);
}

bool tooManySpins(std::int32_t n, const InfoRequest& request)
{
    return n > infoSplitLargestModel || (n > infoLargestModel && (request.triplets || request.fisher));
}

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    const int threads = callThreadsOrFail();
    if (nrhs != MODEL_ARGUMENT_COUNT && nrhs != FULL_ARGUMENT_COUNT)
        fail(errors::isinginfoUsage);
    if (nlhs > 1)
        fail(errors::isinginfoResultUsage);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    Temperatures temperatures{&unitTemperature, 1};
    InfoRequest request;
    if (nrhs == FULL_ARGUMENT_COUNT) {
        temperatures = temperaturesOrFail(prhs[TEMPERATURES_IN]);
        request.triplets = flagOrFail(prhs[TRIPLETS_IN]);
        request.fisher = flagOrFail(prhs[FISHER_IN]);
    }
    if (tooManySpins(n, request))
        fail(errors::tooManySpins);
    const bool split = infoTakesSplit(n, request);
    if (split)
        refuseSplitCall({n, W, b}, request, threads);
    request.temperatures = temperatures.values;
    request.temperatureCount = temperatures.count;

    InfoResults results = createInfo(&plhs[INFO_OUT], n, temperatures, request);
    CallControl control(&hostInterruptPending);
    const CallContext call{threads, &control};
    const CallOutcome outcome =
        split ? splitModelInfo({n, W, b}, request, results, call) : modelInfo({n, W, b}, request, results, call);
    if (outcome != CallOutcome::done) {
        destroyResult(&plhs[INFO_OUT]);
        if (outcome == CallOutcome::stopped)
            endInterruptedCall();
        fail(errors::outOfMemory);
    }
    setScalars(plhs[INFO_OUT], results);
}
