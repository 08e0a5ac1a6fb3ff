// Comparing and making doubles bit by bit, for the tests that hold a fast
// path to the plain one.
#ifndef ISING_TESTS_DOUBLE_BITS_H
#define ISING_TESTS_DOUBLE_BITS_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace doublebits {

// The same bits, or NaN both (payloads depend on operand order).
inline bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

inline double fromBits(std::uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace doublebits

#endif
