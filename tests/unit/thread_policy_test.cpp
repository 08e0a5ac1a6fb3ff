/*
 * Checks how many threads a call may use and how a team of them runs and stops. A setting and the
 * CPU count give the limit, the amount of work decides how much of it is worth using, and runTeam
 * then runs the job on that many workers under a shared CallControl.
 */
#include "thread_policy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

using ising::CallControl;

TEST(ThreadLimit, SettingCapsTheUsableCpus)
{
    struct Case {
        const char* setting;
        int cpus;
        int expected;
    };
    // Without a setting the CPU count decides, but never below 1. A number too large to represent
    // is simply capped, while malformed, signed or zero settings give 0.
    const Case cases[] = {
        {nullptr, 8, 8}, {"1", 8, 1},    {"3", 8, 3},       {" 12 ", 8, 8},
        {"99999999999999999999", 4, 4},  {nullptr, 0, 1},   {"0", 8, 0},
        {"-2", 8, 0},    {"2.5", 8, 0},  {"", 8, 0},        {"four", 8, 0},
        {"4x", 8, 0},    {"+4", 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ising::threadLimitFromSetting(c.setting, c.cpus), c.expected)
            << (c.setting ? c.setting : "(unset)") << " with " << c.cpus << " CPUs";
    EXPECT_GE(ising::usableCpuCount(), 1);
}

TEST(ThreadLimit, WorkersForSplitsOnlyWhatIsWorthIt)
{
    EXPECT_EQ(ising::workersFor(10, 100, 8), 1);
    // 250 units of work at 100 per worker feed two full workers, so the quotient rounds down; NaN
    // falls back to one.
    EXPECT_EQ(ising::workersFor(250, 100, 8), 2);
    EXPECT_EQ(ising::workersFor(1e9, 100, 8), 8);
    EXPECT_EQ(ising::workersFor(1e9, 100, 1), 1);
    EXPECT_EQ(ising::workersFor(std::nan(""), 100, 8), 1);
}

// Every worker index runs once, and all of them see the same count.
TEST(RunTeam, EachWorkerRunsOnceAndKnowsTheTeam)
{
    for (int threads : {1, 2, 3, 7}) {
        CallControl control;
        // Counters are atomic because the workers update them at the same time.
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(threads));
        std::atomic<int> wrongCount{0};
        const int workers = ising::runTeam(threads, control, [&](int worker, int team) {
            runs[static_cast<std::size_t>(worker)].fetch_add(1);
            if (team != threads)
                wrongCount.fetch_add(1);
        });
        EXPECT_EQ(workers, threads);
        EXPECT_EQ(wrongCount.load(), 0);
        for (auto& r : runs)
            EXPECT_EQ(r.load(), 1);
    }
}

// Kept at namespace scope because the callback is a plain function pointer and can capture
// nothing. fetch_sub returns the old value, so from 3 the first three polls see 3, 2, 1 and the
// fourth sees 0 and interrupts.
std::atomic<int> pollsBeforeInterrupt{0};
bool interruptAfterAFewPolls() { return pollsBeforeInterrupt.fetch_sub(1) <= 0; }

// The host is asked from the calling thread while workers run, and its
// interrupt reaches every worker through the stop flag.
TEST(RunTeam, HostInterruptStopsEveryWorker)
{
    for (int threads : {1, 4}) {
        pollsBeforeInterrupt = 3;
        CallControl control(&interruptAfterAFewPolls);
        std::atomic<int> stoppedWorkers{0};
        ising::runTeam(threads, control, [&](int, int) {
            // Workers leave only through the stop flag, so a lost interrupt shows up as a hang.
            while (!control.stopRequested())
                std::this_thread::yield();
            stoppedWorkers.fetch_add(1);
        });
        EXPECT_TRUE(control.stopped());
        EXPECT_EQ(stoppedWorkers.load(), threads);
    }
}

}  // namespace
