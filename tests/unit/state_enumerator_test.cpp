/*
 * Drives the state enumerator over all states of up to 12 spins. startEnumeration must come first;
 * after it nextState moves from one complete state to the next, while enumeratorTick makes the
 * single steps. Both work on the position p and on the caller's spin array.
 */
#include "state_enumerator.h"

#include "brute_force.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ising::StateEnumerator;

namespace {

TEST(StateEnumerator, VisitsStatesInCountingOrderSpinZeroMostSignificant)
{
    for (int n = 1; n <= 10; ++n) {
        std::vector<std::int32_t> v(static_cast<std::size_t>(n), 0);
        StateEnumerator e{n, v.data(), 0};
        ising::startEnumeration(e);
        std::uint64_t k = 0;
        while (ising::nextState(e)) {
            ASSERT_EQ(v, bruteforce::stateOfIndex(k, n)) << "n = " << n << ", k = " << k;
            // A complete state leaves p on the last spin.
            ASSERT_EQ(e.p, n - 1);
            ++k;
        }
        EXPECT_EQ(k, std::uint64_t{1} << n);
    }
}

TEST(StateEnumerator, TakesThreeTicksPerStateLessThreeAndEndsMarked)
{
    for (int n = 1; n <= 12; ++n) {
        // The 7s show that startEnumeration overwrites every element.
        std::vector<std::int32_t> v(static_cast<std::size_t>(n), 7);
        StateEnumerator e{n, v.data(), 0};
        ising::startEnumeration(e);
        for (std::int32_t x : v)
            ASSERT_EQ(x, ising::spinMark);
        std::uint64_t ticks = 0;
        while (e.p >= 0) {
            ising::enumeratorTick(e);
            ++ticks;
        }
        // For n = 2 this is 3 * 3 = 9 ticks.
        EXPECT_EQ(ticks, 3 * ((std::uint64_t{1} << n) - 1)) << "n = " << n;
        EXPECT_EQ(e.p, -1);
        for (std::int32_t x : v)
            EXPECT_EQ(x, ising::spinMark);
        // Asking again after the end must stay false and not start over.
        EXPECT_FALSE(ising::nextState(e));
        EXPECT_FALSE(ising::nextState(e));
    }
}

}  // namespace
