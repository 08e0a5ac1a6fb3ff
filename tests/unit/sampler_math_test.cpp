// The samplers' exp, log and tanh in the vector lanes of every target give
// the plain functions' bits.
#include "sampler_math.h"

#include "double_bits.h"
#include "sampler_math_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ising::SimdTarget;

// One function under test: the plain version, the member pointer that picks its lane version out
// of a kernel set, and the range the uniform arguments come from.
struct Case {
    const char* name;
    double (*plain)(double);
    void (*ising::SamplerMathKernels::*lanes)(const double*, double*, std::size_t);
    double lo, hi;
};

const Case cases[] = {
    {"exp", &ising::samplerExp, &ising::SamplerMathKernels::exp, -750.0, 712.0},
    {"log", &ising::samplerLog, &ising::SamplerMathKernels::log, 0.0, 4.0},
    {"tanh", &ising::samplerTanh, &ising::SamplerMathKernels::tanh, -25.0, 25.0},
};

TEST(SamplerMath, EveryTargetGivesThePlainBits)
{
    for (const Case& c : cases) {
        std::vector<double> x = samplermathcases::corners();
        const std::vector<double> more = samplermathcases::randomArguments(5, 20000, c.lo, c.hi);
        x.insert(x.end(), more.begin(), more.end());
        x.push_back(1.0);  // a count that leaves a partial vector
        std::vector<double> plain(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            plain[i] = c.plain(x[i]);
        for (SimdTarget target : ising::allSimdTargets) {
            const ising::SamplerMathKernels* set = ising::samplerMathFor(target);
            // A null set means the target is not available here, so it is skipped; the next test
            // makes sure that the skip cannot empty this loop.
            if (!set)
                continue;
            std::vector<double> fast(x.size());
            (set->*c.lanes)(x.data(), fast.data(), x.size());
            // The arguments include NaN, which never equals itself, so the results are compared
            // through their bits.
            EXPECT_EQ(doublebits::firstDifferentElement(c.name, plain, fast), "") << ising::simdTargetName(target);
        }
    }
}

TEST(SamplerMath, TheX86TargetsArePresent)
{
    EXPECT_NE(ising::samplerMathFor(SimdTarget::portable), nullptr);
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    EXPECT_NE(ising::samplerMathFor(SimdTarget::sse2), nullptr);
#endif
    EXPECT_NE(ising::samplerMathFor(ising::widestSimdTarget()), nullptr);
}

}  // namespace
