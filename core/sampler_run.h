// What a sampler call needs beyond its model: its streams, the threads it
// may use and the flag that stops it early.
#ifndef ISING_CORE_SAMPLER_RUN_H
#define ISING_CORE_SAMPLER_RUN_H

#include "sampler_stream.h"
#include "call_context.h"

namespace ising {

struct SamplerRun {
    CallStreams streams;
    CallContext call;  // its threads and the control that stops it
};

// The workers of a call with `work` units when each must get at least
// `workPerThread`.
inline int callWorkers(const SamplerRun& run, double work, double workPerThread)
{
    return run.call.splitEveryCall ? callThreads(run.call) : workersFor(work, workPerThread, run.call.threads);
}

inline bool stopRequested(CallControl* control) { return control != nullptr && control->stopRequested(); }

}  // namespace ising

#endif
