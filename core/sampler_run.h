// What a sampler call needs beyond its model: its streams, the threads it
// may use and the flag that stops it early.
#ifndef ISING_CORE_SAMPLER_RUN_H
#define ISING_CORE_SAMPLER_RUN_H

#include "sampler_stream.h"
#include "thread_policy.h"

namespace ising {

struct SamplerRun {
    CallStreams streams;
    int threads = 1;                 // at most this many workers (1: the calling thread)
    CallControl* control = nullptr;  // null: the call is never stopped
    // For tests: split even the smallest call over all run.threads workers
    // and into the smallest pieces, so that small models reach every path
    // of the threaded code.
    bool splitEveryCall = false;
};

// The workers of a call with `work` units when each must get at least
// `workPerThread`.
inline int callWorkers(const SamplerRun& run, double work, double workPerThread)
{
    return run.splitEveryCall ? (run.threads > 1 ? run.threads : 1) : workersFor(work, workPerThread, run.threads);
}

inline bool stopRequested(CallControl* control) { return control != nullptr && control->stopRequested(); }

}  // namespace ising

#endif
