/*
 * Drives the odometer: startEnumeration must run first, then each nextState ticks until a state
 * completes or positions run out.
 */
#include "state_enumerator.h"

namespace ising {

void startEnumeration(StateEnumerator& e)
{
    for (std::int32_t j = 0; j < e.n; ++j)
        e.v[j] = spinMark;
    e.p = 0;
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
