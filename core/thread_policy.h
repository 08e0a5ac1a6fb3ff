// How many threads a call may use, how it starts them, and how a call is
// stopped early.  Shared by every plug-in, so that all of them follow one
// rule:
//
//  - a call may use the CPUs the process may run on (its affinity mask), at
//    most ISINGMEX_THREADS of them when that variable is set;
//  - a thread that cannot be started means fewer threads, never a failure,
//    so every task must give the same bits whatever the number of workers;
//  - every worker is joined before runTeam returns: nothing outlives a call;
//  - only the calling thread asks the host anything (CallControl's poll).
//
// Host-free: the host's interrupt check comes in as a plain function.
#ifndef ISING_CORE_THREAD_POLICY_H
#define ISING_CORE_THREAD_POLICY_H

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ising {

// The variable that caps the thread count.
constexpr const char* threadLimitVariable = "ISINGMEX_THREADS";

// The CPUs this process may run on: its affinity mask on Linux and Windows,
// std::thread::hardware_concurrency() elsewhere; at least 1.
int usableCpuCount();

// The threads a call may use given the variable's text (null when unset)
// and the usable CPUs: min(cpus, limit).  A set value must be a positive
// decimal integer, blanks around it allowed; anything else gives 0, which
// the gateway reports as errors::badThreadLimit.
int threadLimitFromSetting(const char* setting, int cpus);

// threadLimitFromSetting of the environment and this process's CPUs.
int callThreadLimit();

// How long a waiting thread sleeps before it looks at a call's stop flag
// again (and the calling thread asks the host): short enough that an
// interrupt feels immediate, long enough to cost nothing.
constexpr std::chrono::milliseconds stopPollInterval{2};

// The stop flag of one call.  Workers read it between chunks of work; the
// calling thread also asks the host through `hostInterrupted`, so that a
// user's interrupt stops every worker within a chunk.  Reading it changes
// no result: a task either finishes unchanged or the call's results are
// thrown away.
class CallControl {
public:
    using HostPoll = bool (*)();

    explicit CallControl(HostPoll hostInterrupted = nullptr)
        : hostInterrupted_(hostInterrupted), caller_(std::this_thread::get_id())
    {
    }
    CallControl(const CallControl&) = delete;
    CallControl& operator=(const CallControl&) = delete;

    // True once the call should end early.  Cheap enough for every chunk of
    // a few microseconds to milliseconds of work, on any thread.
    bool stopRequested()
    {
        if (stop_.load(std::memory_order_relaxed))
            return true;
        if (hostInterrupted_ && std::this_thread::get_id() == caller_ && hostInterrupted_()) {
            stop_.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }

    void requestStop() { stop_.store(true, std::memory_order_relaxed); }

    // Whether the call was stopped; read after the work is over.
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // Asks the host on the calling thread (runTeam does this while it waits).
    void pollHost() { (void)stopRequested(); }

private:
    std::atomic<bool> stop_{false};
    HostPoll hostInterrupted_;
    std::thread::id caller_;
};

// One task of a team: worker (0 .. workers-1) of `workers`.  The task must
// not throw, and must split its work by `workers`, which is known only once
// the threads are running, so that any number gives the same bits.  A task
// that waits for another must wake every few milliseconds to look at
// control.stopRequested(), or a stopped call could wait forever.
using TeamTask = std::function<void(int worker, int workers)>;

// Runs task on up to `threads` workers and returns how many ran it.
//  - threads <= 1: the calling thread runs task(0, 1) itself.
//  - otherwise up to `threads` new threads run it while the calling thread
//    waits, asking the host for an interrupt every few milliseconds; threads
//    that fail to start are simply fewer workers, and if none starts the
//    calling thread runs task(0, 1).
// Every thread is joined before it returns.
int runTeam(int threads, CallControl& control, const TeamTask& task);

// What a team needs once its size is known: prepare(workers) runs on the
// calling thread after every start has been tried and before any worker
// begins its task, so that per-worker scratch is sized by the workers that
// actually started.  False means the team cannot work: no task runs.
using TeamPrepare = std::function<bool(int workers)>;

// runTeam with a prepare step; returns 0 when prepare said no.
int runTeam(int threads, CallControl& control, const TeamPrepare& prepare, const TeamTask& task);

// The number of workers a job of `work` units should use so that each gets
// at least `minimumPerWorker` units: between 1 and `limit`.
int workersFor(double work, double minimumPerWorker, int limit);

}  // namespace ising

#endif
