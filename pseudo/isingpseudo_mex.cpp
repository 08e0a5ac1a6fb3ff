// isingpseudo: the pseudo-likelihood of states under an Ising model, its
// gradient, and its Hessian's product with a direction.
//
//   [f GW gb D] = isingpseudo(W, b, X)
//   [f GW gb D] = isingpseudo(W, b, X, w)
//   [HW Hb]   = isingpseudo(W, b, X, w, V, vb)
#include "mex_gateway.h"
#include "pseudo_likelihood.h"
#include "split_partition.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, X_IN, WEIGHTS_IN, V_IN, VB_IN };
constexpr int LEAST_ARGUMENTS = 3, WEIGHTED_ARGUMENTS = 4, CURVATURE_ARGUMENTS = 6;
enum ResultSlot { VALUE_OUT, GW_OUT, GB_OUT, WEIGHTS_OUT };
constexpr int OBJECTIVE_RESULTS = 4, CURVATURE_RESULTS = 2;

constexpr double bytesPerGibibyte = 1073741824.0;

struct CallRequest {
    PseudoData data;
    const double* W;
    const double* b;
    const double* V;
    const double* vb;
    std::size_t n;
    bool curvatureWeights;  // D asked for
};

// The states as they are held: no copy of them is made.
PseudoData statesOrFail(const mxArray* X, std::size_t n)
{
    PseudoData data{mxGetData(X), StateStorage::doublePlusMinus, mxGetM(X), mxGetN(X), nullptr};
    if (mxIsComplex(X) || mxIsSparse(X) || mxGetNumberOfDimensions(X) != 2)
        fail(errors::statesNotSpinMatrix);
    if (mxIsInt8(X))
        data.storage = StateStorage::int8PlusMinus;
    else if (mxIsUint8(X) || mxIsLogical(X))
        data.storage = StateStorage::bytesZeroOne;
    else if (!mxIsDouble(X))
        fail(errors::statesNotSpinMatrix);
    if (data.n != n)
        fail(errors::statesNotMatchingW);
    return data;
}

// Null for [] (1 each), else M checked weights.
const double* weightsOrFail(const mxArray* w, std::size_t rows)
{
    if (mxIsEmpty(w) && isRealDouble(w))
        return nullptr;
    if (!isRealDouble(w) || elementCount(w) != rows)
        fail(errors::badWeights);
    const double* weights = mxGetPr(w);
    bool anyPositive = false;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!(weights[i] >= 0.0) || !std::isfinite(weights[i]))
            fail(errors::badWeights);
        anyPositive = anyPositive || weights[i] > 0.0;
    }
    if (!anyPositive)
        fail(errors::badWeights);
    return weights;
}

CallRequest requestOrFail(int nlhs, int nrhs, const mxArray* prhs[])
{
    if (nrhs != LEAST_ARGUMENTS && nrhs != WEIGHTED_ARGUMENTS && nrhs != CURVATURE_ARGUMENTS)
        fail(errors::isingpseudoUsage);
    if (nlhs > (nrhs == CURVATURE_ARGUMENTS ? CURVATURE_RESULTS : OBJECTIVE_RESULTS))
        fail(errors::isingpseudoResultUsage);
    CallRequest request{};
    request.curvatureWeights = nrhs != CURVATURE_ARGUMENTS && nlhs > WEIGHTS_OUT;
    request.W = couplingsArgument(prhs[W_IN]);
    request.b = fieldsArgument(prhs[B_IN]);
    request.n = static_cast<std::size_t>(modelOrder(prhs[W_IN], prhs[B_IN]));
    request.data = statesOrFail(prhs[X_IN], request.n);
    if (nrhs >= WEIGHTED_ARGUMENTS)
        request.data.weights = weightsOrFail(prhs[WEIGHTS_IN], request.data.rows);
    if (nrhs == CURVATURE_ARGUMENTS) {
        const mxArray* V = prhs[V_IN];
        const mxArray* vb = prhs[VB_IN];
        if (!isRealDouble(V) || !isRealDouble(vb) || rowCount(V) != request.n || columnCount(V) != request.n ||
            elementCount(vb) != request.n)
            fail(errors::badDirection);
        request.V = mxGetPr(V);
        request.vb = mxGetPr(vb);
    }
    return request;
}

// A call whose scratch, symmetric copies and results exceed the machine's
// memory is refused before it starts.
void refuseTooLarge(const CallRequest& request, int threads)
{
    const bool curvature = request.V != nullptr;
    const double square = 8.0 * static_cast<double>(request.n) * static_cast<double>(request.n);
    const double weights = request.curvatureWeights ? 4.0 * static_cast<double>(request.data.rows) *
                                                          static_cast<double>(request.n)
                                                    : 0.0;
    const double bytes = pseudoScratchBytes(request.data.rows, request.n, threads, curvature) +
                         square * (curvature ? 3.0 : 2.0) + weights;
    const double memory = machineMemoryBytes();
    if (memory > 0.0 && bytes > memory)
        failWithFigures(errors::tooLarge, bytes / bytesPerGibibyte, memory / bytesPerGibibyte);
}

// The symmetric part of an n x n matrix with a zero diagonal: what the
// pseudo-likelihood sees of W (and of a direction V).
void symmetricPart(const double* A, std::size_t n, std::vector<double>& S)
{
    S.resize(n * n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            S[j + k * n] = j == k ? 0.0 : (A[j + k * n] + A[k + j * n]) / 2.0;
}

struct Outcome {
    CallOutcome status;
    double value;
    std::vector<double> GW, gb;
};

void compute(const CallRequest& request, const CallContext& call, float* weights, Outcome& outcome)
{
    std::vector<double> W, V;
    try {
        symmetricPart(request.W, request.n, W);
        if (request.V)
            symmetricPart(request.V, request.n, V);
        outcome.GW.resize(request.n * request.n);
        outcome.gb.resize(request.n);
    } catch (const std::bad_alloc&) {
        outcome.status = CallOutcome::noScratch;
        return;
    }
    PseudoResult result{0.0, outcome.GW.data(), outcome.gb.data(), weights};
    const PseudoModel model{W.data(), request.b};
    outcome.status = request.V ? pseudoCurvatureProduct(request.data, model, V.data(), request.vb, result, call)
                               : pseudoObjective(request.data, model, result, call);
    outcome.value = result.value;
}

// An M x n single result, zero-filled, created into its slot (null when
// the host cannot make it).
float* createSingleResult(mxArray** slot, std::size_t rows, std::size_t columns)
{
    *slot = mxCreateNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxSINGLE_CLASS, mxREAL);
    return *slot ? static_cast<float*>(mxGetData(*slot)) : nullptr;
}

// Ends a call whose computation did not finish, once its memory is freed.
[[noreturn]] void endUnfinished(Outcome& outcome)
{
    const CallOutcome status = outcome.status;
    std::vector<double>().swap(outcome.GW);
    std::vector<double>().swap(outcome.gb);
    if (status == CallOutcome::stopped)
        endInterruptedCall();
    fail(status == CallOutcome::statesNotInCoding ? errors::statesNotInCoding : errors::outOfMemory);
}

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    // The environment first, as every plug-in reads it.
    const int threads = callThreadsOrFail();
    const CallRequest request = requestOrFail(nlhs, nrhs, prhs);
    refuseTooLarge(request, threads);
    CallControl control(hostInterruptPending);
    Outcome outcome{};
    float* weights = request.curvatureWeights ? createSingleResult(&plhs[WEIGHTS_OUT], request.data.rows, request.n)
                                              : nullptr;
    if (request.curvatureWeights && !weights)
        fail(errors::outOfMemory);
    compute(request, {threads, &control}, weights, outcome);
    if (outcome.status != CallOutcome::done) {
        if (weights)
            destroyResult(&plhs[WEIGHTS_OUT]);
        endUnfinished(outcome);
    }
    const std::size_t n = request.n;
    int slot = 0;
    if (!request.V)
        createScalarResult(&plhs[slot++], outcome.value);
    if (nlhs > slot || request.V)
        std::copy(outcome.GW.begin(), outcome.GW.end(), createResult(&plhs[slot++], n, n));
    if (nlhs > slot)
        std::copy(outcome.gb.begin(), outcome.gb.end(), createResult(&plhs[slot], n, 1));
    // D, if asked for, was created in its slot before the pass.
}
