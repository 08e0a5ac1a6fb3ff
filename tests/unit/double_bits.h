// Comparing and making doubles bit by bit, for the tests that hold a fast
// path to the plain one.
#ifndef ISING_TESTS_DOUBLE_BITS_H
#define ISING_TESTS_DOUBLE_BITS_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// x in hexadecimal floating point, every bit shown.
inline std::string hexDouble(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

// "name[i]: x[i] vs y[i]" for the first element whose bits differ, or ""
// when every element has the same bits.
inline std::string firstDifferentElement(const char* name, const std::vector<double>& x,
                                         const std::vector<double>& y)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!sameDouble(x[i], y[i]))
            return std::string(name) + "[" + std::to_string(i) + "]: " + hexDouble(x[i]) + " vs " + hexDouble(y[i]);
    return "";
}

}  // namespace doublebits

#endif
