// Visits every one of the 2^n states of a spin buffer in place, as an
// odometer: the last spin changes fastest, every position gives -1 before
// +1.  The k-th state visited spells k in binary with spin 0 the most
// significant digit (-1 as 0, +1 as 1).  No state counter is kept, so
// nothing depends on 2^n fitting an integer.
#ifndef ISING_EXACT_STATE_ENUMERATOR_H
#define ISING_EXACT_STATE_ENUMERATOR_H

#include <cstdint>

namespace ising {

// Value of a position that has not been given a spin since the positions
// before it last changed; adding 2 gives -1, its first spin.
constexpr std::int32_t spinMark = -3;

struct StateEnumerator {
    std::int32_t n;      // at least 1
    std::int32_t* v;     // borrowed spin buffer of n entries
    std::int32_t p;      // cursor: 0 .. n-1 while running, -1 once over
};

// Marks every entry and puts the cursor on position 0.
void startEnumeration(StateEnumerator& e);

// One step of the odometer at the cursor; true when it completed a state.
inline bool enumeratorTick(StateEnumerator& e)
{
    std::int32_t& v = e.v[e.p];
    v = v + 2;
    if (v > 1)
        v = spinMark;
    if (v == spinMark) {
        e.p = e.p - 1;  // both spins done here: carry into the position before
        return false;
    }
    if (e.p == e.n - 1)
        return true;
    e.p = e.p + 1;
    return false;
}

// Advances to the next complete state and returns true, or returns false
// once all states were visited (every entry is marked again, p is -1).
// On true the buffer holds the state and p is n-1; the caller must not
// change the buffer.
bool nextState(StateEnumerator& e);

// nextState, returning the lowest position it changed on the way (the
// positions from there on hold a new prefix), or -1 once all states were
// visited.  Inline, for the kernels' inner loops.
inline std::int32_t nextStateLowestChange(StateEnumerator& e)
{
    std::int32_t lowest = e.p;
    while (e.p >= 0) {
        if (e.p < lowest)
            lowest = e.p;
        if (enumeratorTick(e))
            return lowest;
    }
    return -1;
}

}  // namespace ising

#endif
