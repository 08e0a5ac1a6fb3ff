// What the sampler gateways share: their session between calls, their
// calling convention [DW Db] = NAME(W, b, nsamples, P1, ...) with the checks
// both make in the order both make them, and the start and end of a call.
#ifndef ISING_CORE_MEX_SAMPLER_GATEWAY_H
#define ISING_CORE_MEX_SAMPLER_GATEWAY_H

#include "ising_model.h"
#include "messages.h"
#include "mex.h"
#include "mex_arguments.h"
#include "mex_call.h"
#include "mex_failure.h"
#include "mex_results.h"
#include "sample_count.h"
#include "sampler_run.h"
#include "sampler_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace ising {
namespace gateway {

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
            fail(errors::badSeed);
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
        fail(errors::samplerResultUsage);
    // Braced initialisers run in order: the checks keep theirs.
    return {couplingsArgument(W), fieldsArgument(b), realScalar(nsamples, errors::nsamplesNotReal),
            realDoubleData(P1, errors::p1NotRealDouble)};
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
        failReleasing(spins, errors::p1NotMatchingW);
}

// Says so when a count argument (nsamples, nsweeps) was no count at all, so
// that countFromDouble read it as zero repetitions; see warn for when.
inline void warnIfNotACount(double value, const ListedMessage& warning)
{
    if (!countIsInRange(value))
        warn(warning);
}

// A sampler call past the checks of its common arguments: its model's
// order, its spin buffer, its count of samples, its results, the control
// that stops it and the run it hands the sampler.  Built in the checks'
// order: n, the spin buffer, P1's order, the results.
class SamplerCall {
public:
    SamplerCall(SamplerSession& session, SamplerModule module, int threads, const SamplerArguments& in,
                const mxArray* W, const mxArray* b, const mxArray* P1, mxArray* plhs[])
        : n(modelOrder(W, b)), spins(n), nsamples(countFromDouble(in.nsamples)), in_(in)
    {
        requireProbabilitiesOrder(spins, P1, n);
        moments = createSamplerResults(plhs, n);
        run = {nextCallStreams(session, module), {threads, &control_}};
    }

    IsingModel model() const { return {n, in_.W, in_.b}; }

    // Ends the call once the sampler returned `finished`: an interrupted
    // call releases everything it made, a finished one its spin buffer,
    // then gives `firstWarning` (when there is one) and says when nsamples
    // was no count.
    void finish(bool finished, mxArray* plhs[], const ListedMessage* firstWarning = nullptr)
    {
        if (!finished)
            endInterruptedReleasing(spins, plhs, SAMPLER_RESULTS);
        spins.release();
        if (firstWarning)
            warn(*firstWarning);
        warnIfNotACount(in_.nsamples, warnings::nsamplesNotACount);
    }

    const std::int32_t n;
    SpinBuffer spins;
    const std::int32_t nsamples;
    MomentSums moments{0, nullptr, nullptr};
    SamplerRun run;

private:
    SamplerArguments in_;
    CallControl control_{&hostInterruptPending};
};

// The start of every sampler call: the session's seeding, the threads,
// then the argument count.  Returns the threads.
inline int startSamplerCall(SamplerSession& session, SamplerModule module, int nrhs, int arguments,
                            const ListedMessage& usage)
{
    announceAndSeed(session, module);
    const int threads = callThreadsOrFail();
    requireArgumentCount(nrhs, arguments, usage);
    return threads;
}

}  // namespace gateway
}  // namespace ising

#endif
