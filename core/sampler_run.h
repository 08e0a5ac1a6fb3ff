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
};

inline bool stopRequested(CallControl* control) { return control != nullptr && control->stopRequested(); }

}  // namespace ising

#endif
