// isingexact: exact log partition function and derivatives of an Ising
// model for large n, by the three-way split and the host's BLAS.
//
//   logZ          = isingexact(W, b)
//   [logZ DW Db]  = isingexact(W, b)
//   part          = isingexact(W, b, 'Slice', [k m])
#include "ising_model.h"
#include "mex_gateway.h"
#include "split_partition.h"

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

const char* const argumentUsage = isingexactArgumentUsage;
const char* const resultUsage = isingexactResultUsage;
const char* const badOptionName = "The third argument must be the option name 'Slice'";
const char* const badSlice = "Slice must be [k m]: whole numbers with 1 <= k <= m";
const char* const sliceResults = "A slice has one result: part = isingexact(W,b,'Slice',[k m]);";

// Slice counts beyond 2^53 could not be told apart as doubles.
constexpr double largestSliceCount = 9007199254740992.0;

bool isWholeNumber(double v) { return std::floor(v) == v; }

// [k m] of the slice, 1-based, from a real double pair.
SplitSlice sliceOrFail(const mxArray* value)
{
    if (!isRealDouble(value) || elementCount(value) != 2)
        fail(badSlice);
    const double* km = mxGetPr(value);
    const double k = km[0], m = km[1];
    if (!isWholeNumber(k) || !isWholeNumber(m) || !(k >= 1) || !(k <= m) || !(m <= largestSliceCount))
        fail(badSlice);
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

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                                             const mxArray* prhs[])
{
    // The environment first, as every plug-in reads it.
    const int threads = callThreadsOrFail();
    if (nrhs != WHOLE_ARGUMENT_COUNT && nrhs != SLICE_ARGUMENT_COUNT)
        fail(argumentUsage);
    if (nlhs > MAX_RESULTS || nlhs == 2)
        fail(resultUsage);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const bool sliced = nrhs == SLICE_ARGUMENT_COUNT;
    SplitSlice slice{0, 1};
    if (sliced) {
        if (!optionNameIs(prhs[OPTION_NAME_IN], splitSliceOption))
            fail(badOptionName);
        slice = sliceOrFail(prhs[OPTION_VALUE_IN]);
        if (nlhs > 1)
            fail(sliceResults);
    }

    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    const std::size_t order = static_cast<std::size_t>(n);
    const bool wantMoments = sliced || nlhs == 3;

    SplitOptions options;
    options.groups = defaultSplitGroups(n);
    options.slice = slice;
    CallControl control(hostInterruptPending);
    options.call = {threads, &control};

    SplitStatus status = SplitStatus::outOfMemory;
    SplitResult result{};
    std::vector<double> DW, Db;
    {
        bool haveMoments = true;
        try {
            if (wantMoments) {
                DW.assign(order * order, 0.0);
                Db.assign(order, 0.0);
            }
        } catch (const std::bad_alloc&) {
            haveMoments = false;
        }
        if (haveMoments) {
            result.DW = wantMoments ? DW.data() : nullptr;
            result.Db = wantMoments ? Db.data() : nullptr;
            status = splitPartition(IsingModel{n, W, b}, options, result);
        }
    }
    if (status == SplitStatus::stopped) {
        std::vector<double>().swap(DW);
        std::vector<double>().swap(Db);
        endInterruptedCall();
    }
    if (status == SplitStatus::outOfMemory)
        fail("Insufficient memory");

    const IsingModel model{n, W, b};
    if (sliced) {
        createPart(&plhs[PART_OUT], model, options.groups, slice, result, DW, Db);
        return;
    }
    createScalarResult(&plhs[LOGZ_OUT], result.logMass[0]);
    if (wantMoments) {
        double* dw = createResult(&plhs[DW_OUT], order, order);
        double* db = createResult(&plhs[DB_OUT], order, 1);
        for (std::size_t i = 0; i < order * order; ++i)
            dw[i] = DW[i];
        for (std::size_t j = 0; j < order; ++j)
            db[j] = Db[j];
    }
}
