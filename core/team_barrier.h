// A barrier for the workers of one runTeam task, for work that goes in
// phases (every worker finishes one phase before any starts the next).
// A waiting worker wakes every few milliseconds to look at the call's stop
// flag, so that a stopped call never waits for a worker that has left.
#ifndef ISING_CORE_TEAM_BARRIER_H
#define ISING_CORE_TEAM_BARRIER_H

#include "call_context.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ising {

class TeamBarrier {
public:
    // Waits until all `workers` have arrived.  False when the call was
    // stopped first: the worker should then leave its task.
    bool arriveAndWait(int workers, CallControl& control)
    {
        if (control.stopRequested())
            return false;
        if (workers <= 1)
            return true;
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t generation = generation_;
        if (++arrived_ == workers) {
            arrived_ = 0;
            ++generation_;
            lock.unlock();
            released_.notify_all();
            return true;
        }
        while (generation_ == generation) {
            released_.wait_for(lock, stopPollInterval);
            if (generation_ != generation)
                break;
            lock.unlock();
            const bool stop = control.stopRequested();
            lock.lock();
            if (stop && generation_ == generation)
                return false;
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    int arrived_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace ising

#endif
