/*
 * Works out how many threads a call may have and runs a task on them. The count starts from the
 * CPUs the process may use, is capped by the environment setting, and workersFor lowers it for
 * small jobs. runTeam starts threads that block at a gate in a shared TeamState, sizes the team by
 * the starts that succeeded, runs prepare, opens the gate, polls the host until every worker has
 * counted itself finished, and joins them.
 */
#include "thread_policy.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace ising {

int usableCpuCount()
{
    int cpus = 0;
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    // Each round clears the lowest set bit, so a mask of binary 1011 counts 3.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1)
            ++cpus;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = CPU_COUNT(&set);
#endif
    // Reached with 0 when the query failed; hardware_concurrency may also return 0, hence the
    // final max.
    if (cpus <= 0)
        cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(cpus, 1);
}

int threadLimitFromSetting(const char* setting, int cpus)
{
    cpus = std::max(cpus, 1);
    if (setting == nullptr)
        return cpus;
    const char* c = setting;
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    long long limit = 0;
    bool digits = false;
    for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
        digits = true;
        // The cap keeps limit * 10 from overflowing however many digits follow, and still exceeds
        // every int, so cpus wins below.
        limit = std::min(limit * 10 + (*c - '0'), 1LL << 40);
    }
    while (std::isspace(static_cast<unsigned char>(*c)))
        ++c;
    // Blank text, "-2", "4x" and "0" stop here; " 8 " with 4 CPUs passes and gives 4.
    if (!digits || *c != '\0' || limit < 1)
        return 0;
    return static_cast<int>(std::min<long long>(limit, cpus));
}

int callThreadLimit()
{
    return threadLimitFromSetting(std::getenv(threadLimitVariable), usableCpuCount());
}

int workersFor(double work, double minimumPerWorker, int limit)
{
    // Written as negations so that NaN also gives one worker.
    if (!(work > 0) || !(minimumPerWorker > 0) || limit <= 1)
        return 1;
    const double fit = work / minimumPerWorker;
    if (!(fit >= 2))
        return 1;
    // Compared as doubles first, so a huge or infinite fit is never cast. Work 1000 at 300 each
    // fits 3.33, so 3 workers.
    return fit >= limit ? limit : static_cast<int>(fit);
}

namespace {

// The start gate and the finish count of one team.  Workers wait at the gate
// until every start has been tried, so that all of them see the final count.
struct TeamState {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool cancelled = false;  // prepare said no: the workers leave at once
    int workers = 0;
    int finished = 0;
};

void runWorker(TeamState& team, const TeamTask& task, int worker)
{
    int workers;
    bool cancelled;
    {
        std::unique_lock<std::mutex> lock(team.mutex);
        team.changed.wait(lock, [&] { return team.open; });
        workers = team.workers;
        cancelled = team.cancelled;
    }
    if (!cancelled)
        task(worker, workers);
    // Cancelled workers count themselves too, or awaitTeam would never end.
    std::lock_guard<std::mutex> lock(team.mutex);
    ++team.finished;
    team.changed.notify_all();
}

}  // namespace

namespace {

// The calling thread alone, when no other thread runs the task.
int runAlone(const TeamPrepare& prepare, const TeamTask& task)
{
    if (prepare && !prepare(1))
        return 0;
    task(0, 1);
    return 1;
}

// Waits for every worker to finish, asking the host every poll interval.
void awaitTeam(TeamState& team, int workers, CallControl& control)
{
    std::unique_lock<std::mutex> lock(team.mutex);
    while (team.finished < workers) {
        if (team.changed.wait_for(lock, stopPollInterval, [&] { return team.finished == workers; }))
            break;
        // Released during the poll so that finishing workers can update the count. A stop only
        // sets the flag; the wait goes on until all have finished.
        lock.unlock();
        control.pollHost();
        lock.lock();
    }
}

}  // namespace

int runTeam(int threads, CallControl& control, const TeamTask& task)
{
    return runTeam(threads, control, TeamPrepare(), task);
}

int runTeam(int threads, CallControl& control, const TeamPrepare& prepare, const TeamTask& task)
{
    if (threads <= 1)
        return runAlone(prepare, task);
    TeamState team;
    std::vector<std::thread> started;
    try {
        started.reserve(static_cast<std::size_t>(threads));
    } catch (const std::bad_alloc&) {
        return runAlone(prepare, task);
    }
    for (int worker = 0; worker < threads; ++worker) {
        try {
            started.emplace_back(runWorker, std::ref(team), std::cref(task), worker);
        } catch (const std::system_error&) {
            break;  // the system has no more threads for us: fewer workers
        }
    }
    const int workers = static_cast<int>(started.size());
    // With no thread started, prepare is left to runAlone, which calls it with 1.
    const bool ready = workers == 0 || !prepare || prepare(workers);
    {
        // The gate opens even after a refusal, since the blocked threads must leave before they
        // can be joined.
        std::lock_guard<std::mutex> lock(team.mutex);
        team.workers = workers;
        team.cancelled = !ready;
        team.open = true;
    }
    team.changed.notify_all();
    if (workers == 0)
        return runAlone(prepare, task);
    awaitTeam(team, workers, control);
    for (std::thread& t : started)
        t.join();
    return ready ? workers : 0;
}

}  // namespace ising
