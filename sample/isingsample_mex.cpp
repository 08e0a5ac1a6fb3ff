// isingsample: states drawn from an Ising model, exactly or by Gibbs chains
// that can be continued.
//
//   S = isingsample(W, b, nsamples)
//   S = isingsample(W, b, nsamples, Name, Value, ...)
#include "exact_draws.h"
#include "gibbs_couplings.h"
#include "gibbs_states.h"
#include "ising_model.h"
#include "mex_gateway.h"
#include "model_checks.h"
#include "sample_options.h"
#include "scratch_carver.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace ising;
using namespace ising::gateway;

namespace {

enum ArgumentSlot { W_IN, B_IN, NSAMPLES_IN, FIRST_OPTION_IN };
enum ResultSlot { S_OUT, MAX_RESULTS };

// Sweeps of a chain when the call names none (the help says to check it).
constexpr std::int32_t defaultSweeps = 100;
constexpr double largestCount = 2147483647.0;
constexpr double largestSeed = 9007199254740992.0;  // 2^53: every whole double up to it

enum class Method { automatic, exact, gibbs };

// The options as read, before the shapes are checked against them.
struct Options {
    Method method = Method::automatic;
    std::int32_t sweeps = defaultSweeps;
    const mxArray* start = nullptr;
    const mxArray* P1 = nullptr;  // null: every spin starts +1 with probability 1/2
    bool chainsAsked = false;     // 'Sweeps' or 'P1' given: options of Gibbs chains alone
    bool seeded = false;
    std::uint64_t seed = 0;
    bool asBytes = false;  // 'Class', 'int8'
};

// A real numeric or logical scalar that is a whole number from 0 to
// `largest`, or the call fails with `error`.
double wholeNumber(const mxArray* a, double largest, const ListedMessage& error)
{
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxIsComplex(a) || mxIsSparse(a) || elementCount(a) != 1)
        fail(error);
    const double v = mxGetScalar(a);
    if (!(v >= 0 && v <= largest && v == std::floor(v)))
        fail(error);
    return v;
}

// nsamples as given, or -1 for [] (the rows of 'Start').
double requestedSamples(const mxArray* a)
{
    if (isRealDouble(a) && mxIsEmpty(a))
        return -1;
    return wholeNumber(a, largestCount, errors::nsamplesNotWhole);
}

Method methodNamed(const mxArray* value)
{
    if (optionNameIs(value, sampleoption::exact))
        return Method::exact;
    if (optionNameIs(value, sampleoption::gibbs))
        return Method::gibbs;
    if (optionNameIs(value, sampleoption::automatic))
        return Method::automatic;
    fail(errors::badMethod);
}

bool isStartClass(const mxArray* a)
{
    return isRealDouble(a) || (mxIsInt8(a) && !mxIsComplex(a) && !mxIsSparse(a));
}

void readOption(const mxArray* name, const mxArray* value, Options& o)
{
    if (optionNameIs(name, sampleoption::method)) {
        o.method = methodNamed(value);
    } else if (optionNameIs(name, sampleoption::sweeps)) {
        const double sweeps = wholeNumber(value, largestCount, errors::badSweeps);
        o.sweeps = static_cast<std::int32_t>(sweeps);
        o.chainsAsked = true;
    } else if (optionNameIs(name, sampleoption::start)) {
        if (!isStartClass(value))
            fail(errors::startNotSpinMatrix);
        o.start = value;
    } else if (optionNameIs(name, sampleoption::p1)) {
        o.P1 = value;
        (void)realDoubleData(value, errors::p1NotRealDouble);
        o.chainsAsked = true;
    } else if (optionNameIs(name, sampleoption::seed)) {
        const double seed = wholeNumber(value, largestSeed, errors::badSeedOption);
        o.seed = static_cast<std::uint64_t>(seed);
        o.seeded = true;
    } else if (optionNameIs(name, sampleoption::resultClass)) {
        if (optionNameIs(value, sampleoption::doubles))
            o.asBytes = false;
        else if (optionNameIs(value, sampleoption::bytes))
            o.asBytes = true;
        else
            fail(errors::badClass);
    } else {
        fail(errors::unknownOption);
    }
}

Options readOptions(int nrhs, const mxArray* prhs[])
{
    Options o;
    for (int i = FIRST_OPTION_IN; i + 1 < nrhs; i += 2)
        readOption(prhs[i], prhs[i + 1], o);
    return o;
}

StartRows startRows(const mxArray* start)
{
    const std::size_t rows = rowCount(start);
    if (mxIsInt8(start))
        return {rows, nullptr, static_cast<const std::int8_t*>(mxGetData(start))};
    return {rows, mxGetPr(start), nullptr};
}

bool holdsSpinsOnly(const StartRows& start, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double s = start.doubles ? start.doubles[i] : static_cast<double>(start.bytes[i]);
        if (s != 1.0 && s != -1.0)
            return false;
    }
    return true;
}

// P1's entries are the chances that a chain starts a spin at +1.
bool holdsProbabilitiesOnly(const double* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!(p[i] >= 0.0 && p[i] <= 1.0))
            return false;
    return true;
}

// The number of states to draw, checked against 'Start' when there is one.
std::int32_t sampleCount(double requested, const Options& o, std::int32_t n)
{
    if (!o.start) {
        if (requested < 0)
            fail(errors::nsamplesNotWhole);
        return static_cast<std::int32_t>(requested);
    }
    if (columnCount(o.start) != static_cast<std::size_t>(n))
        fail(errors::startNotMatchingW);
    const std::size_t rows = rowCount(o.start);
    if (rows > static_cast<std::size_t>(largestCount) || (requested >= 0 && static_cast<double>(rows) != requested))
        fail(errors::startNotMatchingNsamples);
    if (!holdsSpinsOnly(startRows(o.start), elementCount(o.start)))
        fail(errors::startNotSpins);
    return static_cast<std::int32_t>(rows);
}

Method chosenMethod(const Options& o, std::int32_t n)
{
    if (o.method == Method::exact && o.start)
        fail(errors::exactWithStart);
    if (o.method == Method::exact && n > exactDrawLargestModel)
        fail(errors::exactTooLarge);
    if (o.method == Method::automatic)
        return !o.start && !o.chainsAsked && n <= exactDrawLargestModel ? Method::exact : Method::gibbs;
    return o.method;
}

// What the arguments ask for, once every slot passed its checks: nothing
// after this reads an argument.
struct SampleRequest {
    IsingModel model;
    std::int32_t nsamples;
    Method method;
    std::int32_t sweeps;
    bool fromStart;
    StartRows start;   // the rows of 'Start' when fromStart
    const double* P1;  // null: every spin starts +1 with probability 1/2
    bool seeded;
    std::uint64_t seed;
    bool asBytes;  // 'Class', 'int8'
};

// Reads and checks every slot, in the order of the Messages table.
SampleRequest requestOrFail(int nlhs, int nrhs, const mxArray* prhs[])
{
    if (nrhs < FIRST_OPTION_IN || (nrhs - FIRST_OPTION_IN) % 2 != 0)
        fail(errors::isingsampleUsage);
    if (nlhs > MAX_RESULTS)
        fail(errors::isingsampleResultUsage);
    const double* W = couplingsArgument(prhs[W_IN]);
    const double* b = fieldsArgument(prhs[B_IN]);
    const double requested = requestedSamples(prhs[NSAMPLES_IN]);
    const Options o = readOptions(nrhs, prhs);
    const std::int32_t n = modelOrder(prhs[W_IN], prhs[B_IN]);
    const std::int32_t nsamples = sampleCount(requested, o, n);
    if (o.P1 && elementCount(o.P1) != static_cast<std::size_t>(n))
        fail(errors::p1NotMatchingW);
    if (o.P1 && !holdsProbabilitiesOnly(mxGetPr(o.P1), elementCount(o.P1)))
        fail(errors::p1NotProbabilities);
    const Method method = chosenMethod(o, n);
    const StartRows start = o.start ? startRows(o.start) : StartRows{0, nullptr, nullptr};
    return {{n, W, b}, nsamples, method, o.sweeps, o.start != nullptr, start, o.P1 ? mxGetPr(o.P1) : nullptr,
            o.seeded, o.seed, o.asBytes};
}

// The result must be had before the work starts: a request the system
// refuses now ends the call with our message, not the host's.
void requireResultMemory(const SampleRequest& r)
{
    const std::int32_t n = r.model.n;
    const std::size_t cells = static_cast<std::size_t>(r.nsamples) * static_cast<std::size_t>(n);
    const std::size_t width = r.asBytes ? 1 : sizeof(double);
    if (n > 0 && cells / static_cast<std::size_t>(n) != static_cast<std::size_t>(r.nsamples))
        fail(errors::outOfMemory);
    if (cells > SIZE_MAX / width)
        fail(errors::outOfMemory);
    void* trial = std::malloc(cells * width);
    if (cells > 0 && !trial)
        fail(errors::outOfMemory);
    std::free(trial);
}

StateRows createStates(mxArray** slot, const SampleRequest& r)
{
    const std::size_t rows = static_cast<std::size_t>(r.nsamples);
    const std::size_t n = static_cast<std::size_t>(r.model.n);
    if (!r.asBytes)
        return {rows, createResult(slot, rows, n), nullptr};
    *slot = mxCreateNumericMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(n), mxINT8_CLASS, mxREAL);
    return {rows, nullptr, static_cast<std::int8_t*>(mxGetData(*slot))};
}

// The Gibbs chains' scratch: the symmetric couplings they run on, and the
// proposal of 1/2 for every spin that stands in when no 'P1' is given.
struct GibbsScratch {
    double* couplings;       // n x n
    double* evenProposal;    // n
};

// The call's scratch beside the spin buffer, one area for either method.
struct SampleScratch {
    ExactDrawScratch exact;
    GibbsScratch gibbs;
};

SampleScratch layOutScratch(ScratchCarver& carve, Method method, std::int32_t n)
{
    SampleScratch s{};
    const std::ptrdiff_t order = n;
    if (method == Method::exact) {
        void* packed = carve.take<char>(static_cast<std::ptrdiff_t>(exactDrawScratchBytes(n)));
        if (packed)
            s.exact = exactDrawScratchIn(packed, n);
    } else {
        s.gibbs.couplings = carve.take<double>(order * order);
        s.gibbs.evenProposal = carve.take<double>(order);
    }
    return s;
}

// The seeded call's own streams, or the session's next.
CallStreams callStreams(const SampleRequest& r, SamplerSession& session)
{
    if (r.seeded)
        return {r.seed, SamplerModule::isingsampleWithSeedOption, 0};
    return nextCallStreams(session, SamplerModule::isingsample);
}

bool drawGibbs(const SampleRequest& r, const SamplerRun& run, std::int32_t* spins, const GibbsScratch& scratch,
               const StateRows& out)
{
    symmetricCouplings(r.model.W, r.model.n, scratch.couplings);
    for (std::int32_t j = 0; j < r.model.n; ++j)
        scratch.evenProposal[j] = 0.5;
    const double* P1 = r.P1 ? r.P1 : scratch.evenProposal;
    const IsingModel chains{r.model.n, scratch.couplings, r.model.b};
    return gibbsStates(chains, P1, r.fromStart ? &r.start : nullptr, r.nsamples, r.sweeps, run, spins, out);
}

CallOutcome draw(const SampleRequest& r, const SamplerRun& run, std::int32_t* spins,
                      const SampleScratch& scratch, const StateRows& out)
{
    if (r.method == Method::exact)
        return exactDraws(r.model, r.nsamples, run, spins, scratch.exact, out);
    return drawGibbs(r, run, spins, scratch.gibbs, out) ? CallOutcome::done : CallOutcome::stopped;
}

}  // namespace

extern "C" ISING_MEX_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    static SamplerSession session;
    announceAndSeed(session, SamplerModule::isingsample);
    const int threads = callThreadsOrFail();
    const SampleRequest request = requestOrFail(nlhs, nrhs, prhs);
    requireResultMemory(request);

    SpinBuffer spins(request.model.n);
    const auto layOut = [&](ScratchCarver& carve) { return layOutScratch(carve, request.method, request.model.n); };
    ScratchArea area;
    if (!area.allocate(layoutBytes(layOut) + scratchAlignment))
        failReleasing(spins, errors::outOfMemory);
    // States cannot carry a NaN as the moments of the other plug-ins do, and
    // a NaN or infinite entry anywhere, the diagonal included, leaves p(s)
    // undefined: such a model is refused rather than drawn from.  Checked
    // once the call's memory is had, in the order of quessit and brimmow.
    if (!modelIsFinite(request.model)) {
        area.release();
        failReleasing(spins, errors::notFinite);
    }
    if (request.method == Method::exact && !exactDrawsKeepScores(request.model)) {
        area.release();
        failReleasing(spins, errors::tableOverflow);
    }
    ScratchCarver carve(area.get());
    const SampleScratch scratch = layOut(carve);
    const StateRows out = createStates(&plhs[S_OUT], request);
    CallControl control(&hostInterruptPending);
    const SamplerRun run{callStreams(request, session), {threads, &control}};
    const CallOutcome outcome = draw(request, run, spins.get(), scratch, out);
    area.release();
    if (outcome == CallOutcome::stopped)
        endInterruptedReleasing(spins, plhs, MAX_RESULTS);
    if (outcome == CallOutcome::noTable) {
        // Found only once the table is made, so the states already exist.
        destroyResult(&plhs[S_OUT]);
        failReleasing(spins, errors::tableOverflow);
    }
    spins.release();
}
