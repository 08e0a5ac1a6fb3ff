// What every call of the core shares, whatever it computes: the threads it
// may use, the control that stops it early, and the ways its work is shared
// out among a team (contiguous ranges, or pieces claimed from one cursor).
// Each helper gives every item the same arithmetic whichever worker does
// it, so results keep their bits for every team size.
#ifndef ISING_CORE_CALL_CONTEXT_H
#define ISING_CORE_CALL_CONTEXT_H

#include "thread_policy.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ising {

// How a caller lets one call run: on up to `threads` workers (1: the
// calling thread alone), stopped early once control->stopRequested() (null:
// only the call itself stops its workers).  A stopped call's results are
// meaningless; control->stopped() says whether it was.
struct CallContext {
    int threads = 1;
    CallControl* control = nullptr;
    // For tests: split even the smallest call over all `threads` workers
    // and into the smallest pieces, so that small models reach every path
    // of the threaded code.  No result changes.
    bool splitEveryCall = false;
};

// How a call of the core ended: done, stopped by its control, short of its
// scratch (which a fast path answers by running its plain code, a call by
// failing), or refused for its model: scores that overflow into no table of
// probabilities (exact draws), or that the split cannot keep to its
// tolerance; or refused for its data: states outside the coding their
// storage implies (the pseudo-likelihood).
enum class CallOutcome { done, stopped, noScratch, noTable, outOfRange, statesNotInCoding };

// The control a call runs under: the caller's when it gave one, else one of
// the call's own, which stops only when a worker asks it to (requestStop).
class CallerOrOwnControl {
public:
    explicit CallerOrOwnControl(CallControl* callers) : control_(callers ? *callers : own_) {}
    explicit CallerOrOwnControl(const CallContext& call) : CallerOrOwnControl(call.control) {}
    CallerOrOwnControl(const CallerOrOwnControl&) = delete;
    CallerOrOwnControl& operator=(const CallerOrOwnControl&) = delete;

    CallControl& get() const { return control_; }
    operator CallControl&() const { return control_; }

private:
    CallControl own_;
    CallControl& control_;
};

// The threads of a call as a count of at least 1.
inline int callThreads(const CallContext& call) { return std::max(call.threads, 1); }

// Worker `worker` of `workers` takes items [begin, end) of `count`: the
// same contiguous cut wherever it is asked for, inside a team or not.
struct ItemRange {
    std::size_t begin, end;
};

inline ItemRange rangeOf(std::size_t count, int worker, int workers)
{
    const std::size_t w = static_cast<std::size_t>(worker), team = static_cast<std::size_t>(std::max(workers, 1));
    return {count * w / team, count * (w + 1) / team};
}

// Runs body(worker, begin, end) over `count` items cut into one contiguous
// range per worker of a team of up to `threads`; returns the team's size.
template <class Body>
int forRanges(std::size_t count, int threads, CallControl& control, const Body& body)
{
    return runTeam(threads, control, [&](int worker, int workers) {
        const ItemRange range = rangeOf(count, worker, workers);
        body(worker, range.begin, range.end);
    });
}

// Hands out the items 0 .. count-1 in pieces of `piece`, to whichever
// worker asks first: for work whose pieces cost unevenly.
class WorkCursor {
public:
    explicit WorkCursor(std::uint64_t count, std::uint64_t piece = 1) : count_(count), piece_(std::max<std::uint64_t>(piece, 1)) {}
    WorkCursor(const WorkCursor&) = delete;
    WorkCursor& operator=(const WorkCursor&) = delete;

    // The next piece [begin, end), or false when every item is taken.
    bool claimNext(std::uint64_t& begin, std::uint64_t& end)
    {
        const std::uint64_t start = next_.fetch_add(piece_, std::memory_order_relaxed);
        if (start >= count_)
            return false;
        begin = start;
        end = std::min(count_, start + piece_);
        return true;
    }

private:
    alignas(64) std::atomic<std::uint64_t> next_{0};
    const std::uint64_t count_;
    const std::uint64_t piece_;
};

}  // namespace ising

#endif
