#include "state_enumerator.h"

namespace ising {

void startEnumeration(StateEnumerator& e)
{
    for (std::int32_t j = 0; j < e.n; ++j)
        e.v[j] = spinMark;
    e.p = 0;
}

bool enumeratorTick(StateEnumerator& e)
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

bool nextState(StateEnumerator& e)
{
    while (e.p >= 0) {
        if (enumeratorTick(e))
            return true;
    }
    return false;
}

}  // namespace ising
