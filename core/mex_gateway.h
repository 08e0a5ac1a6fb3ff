// The thin layer every plug-in's gateway uses over the MEX interface:
// argument checks and conversions that return borrowed pointers, result
// arrays created straight into their slots, the spin buffer of a call, and
// the one way a call fails.  This is the only place that includes mex.h.
// The checks and messages that more than one plug-in makes stand here once;
// each gateway calls them in its own fixed order.
#ifndef ISING_CORE_MEX_GATEWAY_H
#define ISING_CORE_MEX_GATEWAY_H

#include "ising_model.h"
#include "messages.h"
#include "mex.h"
#include "sample_count.h"
#include "sampler_stream.h"
#include "thread_policy.h"

// Octave's own interrupt flag (its MEX interface has no interrupt check).
#if defined(HAVE_OCTAVE)
#if __has_include(<octave/quit.h>)
#include <octave/quit.h>
#else
#include "quit.h"
#endif
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(_WIN32)
#define ISING_MEX_EXPORT __declspec(dllexport)
#else
#define ISING_MEX_EXPORT __attribute__((visibility("default")))
#endif

namespace ising {
namespace gateway {

// Ends the call with `message` as its error, under the identifier listed
// for it in messages.h, so that a caller can tell one failure from another
// without matching text.  The host's error call does not return (it unwinds
// or jumps back into the host); abort() only tells the compiler so.
[[noreturn]] inline void fail(const char* message)
{
    const MessageIdentifier id(mexFunctionName(), errorMnemonic(message));
    mexErrMsgIdAndTxt(id.text(), verbatimFormat, message);
    std::abort();
}

// Gives the host a listed warning under its identifier, which the user can
// silence (warning('off', id)).  A host may turn a warning into an error and
// end the call there, as a failure would: warn only when the call holds
// nothing of its own (no spin buffer, no scratch memory).
inline void warn(const ListedMessage& warning)
{
    const MessageIdentifier id(mexFunctionName(), warning.mnemonic);
    mexWarnMsgIdAndTxt(id.text(), verbatimFormat, warning.text);
}

// The same for a listed warning whose text is a printf format for figures
// of the call (numbers only, say the effective sample size): the host
// formats it, so no buffer of ours is needed.
template <typename... Figures>
inline void warnWithFigures(const ListedMessage& warning, Figures... figures)
{
    const MessageIdentifier id(mexFunctionName(), warning.mnemonic);
    mexWarnMsgIdAndTxt(id.text(), warning.text, figures...);
}

// The call has `expected` arguments, or it fails with `usage`.
inline void requireArgumentCount(int nrhs, int expected, const char* usage)
{
    if (nrhs != expected)
        fail(usage);
}

inline bool isRealDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// The data of a real, full double argument, or the call fails with
// `wrongClass`.  Anything else would be read as doubles it does not hold.
inline const double* realDoubleData(const mxArray* a, const char* wrongClass)
{
    if (!isRealDouble(a))
        fail(wrongClass);
    return mxGetPr(a);
}

// The first element of a real numeric or logical, non-sparse, non-empty
// argument, or the call fails with `wrongClass`.
inline double realScalar(const mxArray* a, const char* wrongClass)
{
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxIsComplex(a) || mxIsSparse(a) || mxIsEmpty(a))
        fail(wrongClass);
    return mxGetScalar(a);
}

// True when `a` is a character row spelling `name`, letters in any case
// (option names, as MATLAB matches them).
inline bool optionNameIs(const mxArray* a, const char* name)
{
    if (!mxIsChar(a) || mxGetM(a) != 1)
        return false;
    char text[32];
    if (mxGetString(a, text, sizeof text) != 0)
        return false;
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char want = (name[i] >= 'A' && name[i] <= 'Z') ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (lower != want)
            return false;
    }
    return text[i] == '\0';
}

inline std::size_t rowCount(const mxArray* a) { return mxGetM(a); }
inline std::size_t columnCount(const mxArray* a) { return mxGetN(a); }
inline std::size_t elementCount(const mxArray* a) { return mxGetM(a) * mxGetN(a); }

// Creates a zero-filled real rows x columns result in `slot` and returns its
// data.  The slot owns the array from here on.
inline double* createResult(mxArray** slot, std::size_t rows, std::size_t columns)
{
    *slot = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
    return mxGetPr(*slot);
}

inline void createScalarResult(mxArray** slot, double value)
{
    *slot = mxCreateDoubleScalar(value);
}

// The model's arguments, W (n x n) and b (n elements).
inline const double* couplingsArgument(const mxArray* W)
{
    return realDoubleData(W, "Matrix W must be a real double array");
}
inline const double* fieldsArgument(const mxArray* b)
{
    return realDoubleData(b, "Vector b must be a real double array");
}

// The number of spins n that W and b agree on, or the call fails.  A real
// full W of more than 2^31 rows cannot be held, so n fits.
inline std::int32_t modelOrder(const mxArray* W, const mxArray* b)
{
    const std::size_t order = rowCount(W);
    if (columnCount(W) != order)
        fail("Matrix W is not square");
    if (elementCount(b) != order)
        fail("Vector b is not the same dimension of W");
    return static_cast<std::int32_t>(order);
}

// DW (n x n) and Db (n x 1), zero-filled, created into their slots.
inline MomentSums createMomentResults(mxArray** dwSlot, mxArray** dbSlot, std::int32_t n)
{
    const std::size_t order = static_cast<std::size_t>(n);
    double* DW = createResult(dwSlot, order, order);
    double* Db = createResult(dbSlot, order, 1);
    return {n, DW, Db};
}

// What a sampling module keeps between calls, and nothing more: whether it
// has been seeded (and so announced) since it was loaded, its seed, and its
// calls so far.  The entry point holds it in a function static, so
// unloading the module (`clear quessit`) starts it afresh.
struct SamplerSession {
    bool seeded = false;
    std::uint64_t seed = 0;
    std::uint32_t calls = 0;
};

// The start of every sampler call, before any argument is looked at: until
// a call has seeded the module since it was loaded, it takes the seed from
// ISINGMEX_SEED when that is set (a bad value ends the call, and the next
// call reads it again) or else from the clock and the module's identity,
// and announces the seeding once it holds a seed: the line never precedes
// a bad seed's error, and comes once per load.
inline void announceAndSeed(SamplerSession& session, SamplerModule module)
{
    if (session.seeded)
        return;
    if (const char* setting = std::getenv(seedVariable)) {
        if (!seedFromSetting(setting, session.seed))
            fail(badSeedMessage);
    } else {
        session.seed = seedFromClock(module, &session);
    }
    session.seeded = true;
    mexPrintf("Setting seed inside MEX\n");
}

// The streams of a call that passed its checks: it takes the next call
// number.
inline CallStreams nextCallStreams(SamplerSession& session, SamplerModule module)
{
    return {session.seed, module, session.calls++};
}

// The spin buffer of one call: n zero-filled 32-bit spins from calloc, or
// the call fails.  Released when the call ends, by whatever path that
// unwinds; see failReleasing for the others.  One entry is requested for
// n = 0, so an empty model does not depend on calloc(0).
class SpinBuffer {
public:
    explicit SpinBuffer(std::int32_t n)
        : spins_(static_cast<std::int32_t*>(
              std::calloc(n > 0 ? static_cast<std::size_t>(n) : 1, sizeof(std::int32_t))))
    {
        if (!spins_)
            fail("Insufficient memory");
    }
    ~SpinBuffer() { release(); }
    SpinBuffer(const SpinBuffer&) = delete;
    SpinBuffer& operator=(const SpinBuffer&) = delete;

    std::int32_t* get() const { return spins_; }
    void release()
    {
        std::free(spins_);
        spins_ = nullptr;
    }

private:
    std::int32_t* spins_;
};

// Fails a call that holds its spin buffer.  A host may end the call by
// jumping back into itself, which runs no destructor: the buffer is
// released first, so that it is not lost there.
[[noreturn]] inline void failReleasing(SpinBuffer& spins, const char* message)
{
    spins.release();
    fail(message);
}

// The samplers' calling convention, [DW Db] = NAME(W, b, nsamples, P1, ...),
// and the checks both make, in the order both make them.
enum SamplerResultSlot { SAMPLER_DW_OUT, SAMPLER_DB_OUT, SAMPLER_RESULTS };

struct SamplerArguments {
    const double* W;
    const double* b;
    double nsamples;  // as given: it becomes a count once the spin buffer is held
    const double* P1;
};

// Checks the result count, then the classes of W, b, nsamples and P1.
inline SamplerArguments samplerArguments(int nlhs, const mxArray* W, const mxArray* b, const mxArray* nsamples,
                                         const mxArray* P1)
{
    if (nlhs != SAMPLER_RESULTS)
        fail("Two output argument expected");
    // Braced initialisers run in order: the checks keep theirs.
    return {couplingsArgument(W), fieldsArgument(b), realScalar(nsamples, "nsamples must be a real number"),
            realDoubleData(P1, "Vector P1 must be a real double array")};
}

// DW and Db of n spins, created into the samplers' result slots.
inline MomentSums createSamplerResults(mxArray* plhs[], std::int32_t n)
{
    return createMomentResults(&plhs[SAMPLER_DW_OUT], &plhs[SAMPLER_DB_OUT], n);
}

// P1 has n elements.  Checked once the spin buffer is held, hence its release.
inline void requireProbabilitiesOrder(SpinBuffer& spins, const mxArray* P1, std::int32_t n)
{
    if (elementCount(P1) != static_cast<std::size_t>(n))
        failReleasing(spins, "Vector P1 is not the same dimension of W");
}

// Says so when a count argument (nsamples, nsweeps) was no count at all, so
// that countFromDouble read it as zero repetitions; see warn for when.
inline void warnIfNotACount(double value, const ListedMessage& warning)
{
    if (!countIsInRange(value))
        warn(warning);
}

// The threads this call may use; a bad ISINGMEX_THREADS ends the call.
inline int callThreadsOrFail()
{
    const int threads = callThreadLimit();
    if (threads < 1)
        fail(badThreadLimitMessage);
    return threads;
}

// True once the user has interrupted the running call (Ctrl-C).  Octave's
// signal handler raises a flag that its own loops poll between statements;
// a plug-in reads the same flag from the calling thread.  Other hosts offer
// no documented check, so there a call runs to its end.
inline bool hostInterruptPending()
{
#if defined(HAVE_OCTAVE)
    return octave_signal_caught != 0;
#else
    return false;
#endif
}

// Destroys a result the call had created, before it ends in an error.
inline void destroyResult(mxArray** slot)
{
    if (*slot) {
        mxDestroyArray(*slot);
        *slot = nullptr;
    }
}

// Ends a call that stopped because of hostInterruptPending(), after it has
// released what it took: Octave raises its interrupt as an exception and is
// back at its prompt.
[[noreturn]] inline void endInterruptedCall()
{
#if defined(HAVE_OCTAVE)
    octave_quit();
#endif
    fail("Interrupted");
}

// Ends an interrupted call after releasing its spin buffer and the `count`
// results it had created.
[[noreturn]] inline void endInterruptedReleasing(SpinBuffer& spins, mxArray* results[], int count)
{
    spins.release();
    for (int i = 0; i < count; ++i)
        destroyResult(&results[i]);
    endInterruptedCall();
}

}  // namespace gateway
}  // namespace ising

#endif
