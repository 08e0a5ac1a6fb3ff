/*
 * Checks how work is split among a team, how a call is stopped, and how one scratch block is
 * carved up. The team tests run real workers through runTeam and count in atomics, then compare
 * the totals once it has returned. The carver test looks only at addresses and never writes to the
 * scratch.
 */
#include "call_context.h"
#include "scratch_carver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

using ising::CallControl;

// The ranges of every team size cover each item once, in order.
TEST(CallContext, RangesCoverEveryItemOnce)
{
    for (std::size_t count : {0u, 1u, 5u, 64u, 1001u})
        for (int workers : {1, 2, 3, 7, 16}) {
            // next carries the end of the previous range, so equal begins from 0 up to count rule
            // out both gaps and overlaps. Empty ranges are allowed: 1 item among 16 workers leaves
            // fifteen of them with begin equal to end.
            std::size_t next = 0;
            for (int w = 0; w < workers; ++w) {
                const ising::ItemRange r = ising::rangeOf(count, w, workers);
                EXPECT_EQ(r.begin, next) << count << " items, worker " << w << " of " << workers;
                EXPECT_LE(r.begin, r.end);
                next = r.end;
            }
            EXPECT_EQ(next, count);
        }
}

// Pieces claimed from one cursor by a team cover each item once.
TEST(CallContext, CursorHandsOutEveryItemOnce)
{
    // 1000 is no multiple of 3 or 64, so the last piece must be cut short: pieces of 64 cover 960
    // items and leave 40. An uncut piece would index past the end of taken.
    for (std::uint64_t piece : {1u, 3u, 64u}) {
        const std::uint64_t count = 1000;
        ising::WorkCursor cursor(count, piece);
        std::vector<std::atomic<int>> taken(count);
        CallControl control;
        ising::runTeam(4, control, [&](int, int) {
            std::uint64_t begin, end;
            while (cursor.claimNext(begin, end))
                for (std::uint64_t i = begin; i < end; ++i)
                    taken[static_cast<std::size_t>(i)].fetch_add(1);
        });
        for (std::uint64_t i = 0; i < count; ++i)
            ASSERT_EQ(taken[static_cast<std::size_t>(i)].load(), 1) << "item " << i << ", pieces of " << piece;
    }
}

// The caller's control when given, else one that stops only when asked.
TEST(CallContext, ControlIsTheCallersOrOurOwn)
{
    CallControl callers;
    const ising::CallerOrOwnControl given(&callers);
    EXPECT_EQ(&given.get(), &callers);
    const ising::CallerOrOwnControl own(ising::CallContext{4, nullptr});
    EXPECT_FALSE(own.get().stopRequested());
    own.get().requestStop();
    EXPECT_TRUE(own.get().stopped());
    EXPECT_FALSE(callers.stopped());
}

// prepare sees the team that started, before any task; a refusal runs none.
TEST(CallContext, PrepareSeesTheStartedTeam)
{
    for (int threads : {1, 3}) {
        for (bool accept : {true, false}) {
            CallControl control;
            // No team has size -1, so a task that ran before prepare would see a mismatch and be
            // counted in beforePrepare.
            int prepared = -1;
            std::atomic<int> tasks{0};
            std::atomic<int> beforePrepare{0};
            const int workers = ising::runTeam(
                threads, control,
                [&](int team) {
                    prepared = team;
                    return accept;
                },
                [&](int, int team) {
                    if (prepared != team)
                        beforePrepare.fetch_add(1);
                    tasks.fetch_add(1);
                });
            EXPECT_EQ(prepared, threads);
            EXPECT_EQ(workers, accept ? threads : 0);
            EXPECT_EQ(tasks.load(), accept ? threads : 0);
            EXPECT_EQ(beforePrepare.load(), 0);
        }
    }
}

// With n = 13 the regions take 104 and 56 bytes, and a worker's part 312. Each is an odd multiple
// of 8, so any alignment of 16 or more needs padding between them.
struct Shared {
    double* a;
    std::int32_t* b;
};

// Regions are aligned, disjoint, and fill exactly the size the same list
// gives; each worker's part follows the shared one.
TEST(ScratchCarver, OneListSizesAndCarves)
{
    const std::ptrdiff_t n = 13;
    auto scratch = ising::makeTeamScratch(
        [n](ising::ScratchCarver& carve) { return Shared{carve.take<double>(n), carve.take<std::int32_t>(n + 1)}; },
        [n](ising::ScratchCarver& carve) { return carve.take<double>(3 * n); });
    const int workers = 3;
    ASSERT_TRUE(scratch.allocate(workers));
    EXPECT_EQ(scratch.workers(), workers);
    const Shared s = scratch.shared();
    std::vector<std::pair<const char*, const char*>> regions = {
        {reinterpret_cast<const char*>(s.a), reinterpret_cast<const char*>(s.a + n)},
        {reinterpret_cast<const char*>(s.b), reinterpret_cast<const char*>(s.b + n + 1)}};
    for (int w = 0; w < workers; ++w) {
        const double* p = scratch.worker(w);
        regions.push_back({reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p + 3 * n)});
    }
    // Regions are listed in carving order, so comparing neighbours is enough to show that all are
    // disjoint; touching ends are allowed.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(regions[i].first) % ising::scratchAlignment, 0u) << i;
        if (i > 0) {
            EXPECT_LE(regions[i - 1].second, regions[i].first) << i;
        }
    }
    // The first region's address stands for the start of the aligned area, which leaves one
    // alignment unit of bytes() out of the usable length.
    const char* areaEnd = reinterpret_cast<const char*>(s.a) + scratch.bytes(workers) - ising::scratchAlignment;
    EXPECT_LE(regions.back().second, areaEnd);
}

}  // namespace
