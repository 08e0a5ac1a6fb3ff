// Arguments for the tests of the samplers' exp, log and tanh: the corners
// of each function (signed zeros, subnormals, infinities, NaN, the
// overflow and underflow edges and their neighbours, where a formula
// switches) and random ones over the whole double range and over the
// range a function is busy in.
#ifndef ISING_TESTS_SAMPLER_MATH_CASES_H
#define ISING_TESTS_SAMPLER_MATH_CASES_H

#include "double_bits.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace samplermathcases {

using Function = double (*)(double);

// x and its neighbours up to `steps` doubles away on either side.
inline void addNeighbours(std::vector<double>& out, double x, int steps)
{
    double down = x, up = x;
    out.push_back(x);
    for (int i = 0; i < steps; ++i) {
        down = std::nextafter(down, -INFINITY);
        up = std::nextafter(up, INFINITY);
        out.push_back(down);
        out.push_back(up);
    }
}

// Arguments where every function has a special value or an edge.
inline std::vector<double> corners()
{
    using doublebits::fromBits;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> x = {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), fromBits(0x7ff4000000000001u),
                             fromBits(0xfff8000000000123u), 1.0, -1.0, 2.0, 0.5};
    const double edges[] = {fromBits(1), fromBits(0x000fffffffffffffu), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(), 0x1p-28, 0x1p-27, 0x1p-54, 0.55, 22.0,
                            // exp: overflow, the last normal result, underflow
                            0x1.62e42fefa39efp9, -0x1.6232bdd7abcd2p9, -0x1.74910d52d3051p9, -0x1.74385446d71c3p9,
                            709.0, 710.0, 745.0, 746.0, 0x1.62e42fefa39efp-1, 0x1.6a09e667f3bcdp0, 0x1.6a09e667f3bcdp-1};
    for (double e : edges) {
        addNeighbours(x, e, 3);
        addNeighbours(x, -e, 3);
    }
    return x;
}

// Random arguments: `count` of random bits (every exponent alike, either
// sign, the whole range), then `count` uniform on [lo, hi].
inline std::vector<double> randomArguments(std::uint64_t seed, std::size_t count, double lo, double hi)
{
    std::mt19937_64 rng(seed);
    std::vector<double> x;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = rng();
        // One in sixteen a subnormal, which random bits would rarely give.
        x.push_back(doublebits::fromBits(i % 16 ? bits : (bits & 0x800fffffffffffffu)));
    }
    std::uniform_real_distribution<double> uniform(lo, hi);
    for (std::size_t i = 0; i < count; ++i)
        x.push_back(uniform(rng));
    return x;
}

}  // namespace samplermathcases

#endif
