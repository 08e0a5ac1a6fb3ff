// What one call holds and how it ends early: its spin buffer, its
// threads, the host's interrupt and the release of an interrupted call.
// Also the one symbol a module exports.
#ifndef ISING_CORE_MEX_CALL_H
#define ISING_CORE_MEX_CALL_H

#include "mex.h"
#include "mex_failure.h"
#include "mex_results.h"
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
            fail(errors::outOfMemory);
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
[[noreturn]] inline void failReleasing(SpinBuffer& spins, const ListedMessage& error)
{
    spins.release();
    fail(error);
}

// The threads this call may use; a bad ISINGMEX_THREADS ends the call.
inline int callThreadsOrFail()
{
    const int threads = callThreadLimit();
    if (threads < 1)
        fail(errors::badThreadLimit);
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

// Ends a call that stopped because of hostInterruptPending(), after it has
// released what it took: Octave raises its interrupt as an exception and is
// back at its prompt.
[[noreturn]] inline void endInterruptedCall()
{
#if defined(HAVE_OCTAVE)
    octave_quit();
#endif
    fail(errors::interrupted);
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
