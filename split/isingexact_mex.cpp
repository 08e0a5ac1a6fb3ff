// isingexact: exact log partition function and derivatives of an Ising
// model for large n, by the three-way split and the host's BLAS.
//
//   logZ          = isingexact(W, b)
//   [logZ DW Db]  = isingexact(W, b)
//   part          = isingexact(W, b, 'Slice', [k m])
#include "ising_model.h"
#include "mex_gateway.h"
#include "split_partition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, OPTION_NAME_IN, OPTION_VALUE_IN, SLICE_ARGUMENT_COUNT };
constexpr int WHOLE_ARGUMENT_COUNT = 2;
enum ResultSlot { LOGZ_OUT, DW_OUT, DB_OUT, MAX_RESULTS };
constexpr int PART_OUT = 0;

// Slice counts beyond 2^53 could not be told apart as doubles.
constexpr double largestSliceCount = 9007199254740992.0;

bool isWholeNumber(double v) { return std::floor(v) == v; }

// [k m] of the slice, 1-based, from a real double pair.
SplitSlice sliceOrFail(const mxArray* value)
{
    if (!isRealDouble(value) || elementCount(value) != 2)
        fail(errors::badSlice);
    const double* km = mxGetPr(value);
    const double k = km[0], m = km[1];
    if (!isWholeNumber(k) || !isWholeNumber(m) || !(k >= 1) || !(k <= m) || !(m <= largestSliceCount))
        fail(errors::badSlice);
    return {static_cast<std::int64_t>(k) - 1, static_cast<std::int64_t>(m)};
}

mxArray* rowOf(const double* values, std::size_t count)
{
    mxArray* row = mxCreateDoubleMatrix(1, static_cast<mwSize>(count), mxREAL);
    double* data = mxGetPr(row);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = values[i];
    return row;
}

// The part of one slice: everything the merge needs, in plain fields.
void createPart(mxArray** slot, const IsingModel& model, const SplitGroups& groups, const SplitSlice& slice,
                const SplitResult& result, const std::vector<double>& DW, const std::vector<double>& Db)
{
    *slot = mxCreateStructMatrix(1, 1, splitPartFieldCount, const_cast<const char**>(splitPartFields));
    enum Field { SLICE, N, GROUPS, MODEL, LOG_MASS, DW_FIELD, DB_FIELD, OWNER };
    const std::size_t n = static_cast<std::size_t>(model.n);
    const double km[2] = {static_cast<double>(slice.index + 1), static_cast<double>(slice.count)};
    const double sizes[3] = {double(groups.size[0]), double(groups.size[1]), double(groups.size[2])};
    char fingerprint[17];
    splitModelFingerprint(model, fingerprint);
    mxSetField(*slot, 0, splitPartFields[SLICE], rowOf(km, 2));
    mxSetField(*slot, 0, splitPartFields[N], mxCreateDoubleScalar(static_cast<double>(n)));
    mxSetField(*slot, 0, splitPartFields[GROUPS], rowOf(sizes, 3));
    mxSetField(*slot, 0, splitPartFields[MODEL], mxCreateString(fingerprint));
    mxSetField(*slot, 0, splitPartFields[LOG_MASS], rowOf(result.logMass, 3));
    mxArray* dw = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    mxArray* db = mxCreateDoubleMatrix(static_cast<mwSize>(n), 1, mxREAL);
    mxArray* owner = mxCreateDoubleMatrix(static_cast<mwSize>(n), static_cast<mwSize>(n), mxREAL);
    double* dwData = mxGetPr(dw);
    double* dbData = mxGetPr(db);
    double* ownerData = mxGetPr(owner);
    for (std::size_t i = 0; i < n * n; ++i)
        dwData[i] = DW[i];
    for (std::size_t j = 0; j < n; ++j) {
        dbData[j] = Db[j];
        for (std::size_t k = 0; k < n; ++k)
            ownerData[j + k * n] =
                1 + (j == k ? splitSpinOwner(groups, static_cast<int>(j))
                            : splitPairOwner(groups, static_cast<int>(j), static_cast<int>(k)));
    }
    mxSetField(*slot, 0, splitPartFields[DW_FIELD], dw);
    mxSetField(*slot, 0, splitPartFields[DB_FIELD], db);
    mxSetField(*slot, 0, splitPartFields[OWNER], owner);
}


// What the arguments ask for, once they pass their checks.
struct CallRequest {
    const double* W;
    const double* b;
    std::int32_t n;
    bool sliced, moments;
    SplitSlice slice;
};

CallRequest requestOrFail(int nlhs, int nrhs, const mxArray* prhs[])
{
    if (nrhs != WHOLE_ARGUMENT_COUNT && nrhs != SLICE_ARGUMENT_COUNT)
        fail(errors::isingexactUsage);
    if (nlhs > MAX_RESULTS || nlhs == 2)
        fail(errors::isingexactResultUsage);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    CallRequest request{W, b, 0, nrhs == SLICE_ARGUMENT_COUNT, false, {0, 1}};
    if (request.sliced) {
        if (!optionNameIs(prhs[OPTION_NAME_IN], splitSliceOption))
            fail(errors::notSliceOption);
        request.slice = sliceOrFail(prhs[OPTION_VALUE_IN]);
        if (nlhs > 1)
            fail(errors::sliceResultUsage);
    }
    request.n = modelOrder(prhs[W_IN], prhs[B_IN]);
    request.moments = request.sliced || nlhs == 3;
    return request;
}

constexpr double bytesPerGibibyte = 1073741824.0;
// A call is worth a warning from this predicted time on; below this much
// BLAS work no machine comes near it, so its rate is not timed.
constexpr double slowCallSeconds = 30.0;
constexpr double slowCallMultiplyAdds = 34359738368.0;  // 2^35

// The refusals and the warning that come before any work: a model out of
// the split's range, a call predicted to run long (the user may turn the
// warning into an error and end the call there), a call that cannot fit.
void refuseOrWarn(const IsingModel& model, const SplitGroups& groups, bool moments, int threads)
{
    const SplitRange range = splitRange(model);
    if (!range.finite)
        return;
    if (!range.kept())
        failWithFigures(errors::outOfRange, range.scale, range.largestScale);
    const double bytes = splitCallBytes(groups, moments, threads);
    const double work = splitCallMultiplyAdds(groups, moments);
    if (work >= slowCallMultiplyAdds) {
        const double rate = blasMultiplyAddsPerSecond();
        if (rate > 0.0 && work / rate > slowCallSeconds)
            warnWithFigures(warnings::slowCall, work / rate, bytes / bytesPerGibibyte);
    }
    const double memory = machineMemoryBytes();
    if (memory > 0.0 && bytes > memory)
        failWithFigures(errors::tooLarge, bytes / bytesPerGibibyte, memory / bytesPerGibibyte);
}

// The call's computation; DW and Db sized for the moments when asked.
CallOutcome compute(const IsingModel& model, const SplitOptions& options, bool moments, SplitResult& result,
                    std::vector<double>& DW, std::vector<double>& Db)
{
    const std::size_t order = static_cast<std::size_t>(model.n);
    try {
        if (moments) {
            DW.assign(order * order, 0.0);
            Db.assign(order, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return CallOutcome::noScratch;
    }
    result.DW = moments ? DW.data() : nullptr;
    result.Db = moments ? Db.data() : nullptr;
    return splitPartition(model, options, result);
}

void createWholeResults(mxArray* plhs[], const SplitResult& result, bool moments, const std::vector<double>& DW,
                        const std::vector<double>& Db)
{
    createScalarResult(&plhs[LOGZ_OUT], result.logMass[0]);
    if (!moments)
        return;
    const std::size_t order = Db.size();
    double* dw = createResult(&plhs[DW_OUT], order, order);
    double* db = createResult(&plhs[DB_OUT], order, 1);
    std::copy(DW.begin(), DW.end(), dw);
    std::copy(Db.begin(), Db.end(), db);
}

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                             const mxArray* prhs[])
{
    // The environment first, as every plug-in reads it.
    const int threads = callThreadsOrFail();
    const CallRequest request = requestOrFail(nlhs, nrhs, prhs);
    const IsingModel model{request.n, request.W, request.b};

    SplitOptions options;
    options.groups = defaultSplitGroups(request.n);
    options.slice = request.slice;
    refuseOrWarn(model, options.groups, request.moments, threads);
    CallControl control(hostInterruptPending);
    options.call = {threads, &control};

    SplitResult result{};
    std::vector<double> DW, Db;
    const CallOutcome status = compute(model, options, request.moments, result, DW, Db);
    if (status != CallOutcome::done) {
        std::vector<double>().swap(DW);
        std::vector<double>().swap(Db);
        if (status == CallOutcome::stopped)
            endInterruptedCall();
        fail(errors::outOfMemory);
    }
    if (request.sliced)
        createPart(&plhs[PART_OUT], model, options.groups, request.slice, result, DW, Db);
    else
        createWholeResults(plhs, result, request.moments, DW, Db);
}
