// The samplers' exp, log and tanh against a high-precision reference
// (MPFR, used by the tests alone): within 2 ulp of the correctly rounded
// result everywhere, and the C library's value at every special argument
// and on either side of every overflow and underflow edge.
#include "sampler_math.h"

#include "double_bits.h"
#include "sampler_math_cases.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using doublebits::hexDouble;
using doublebits::sameDouble;

using Reference = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct Case {
    const char* name;
    double (*ours)(double);
    double (*library)(double);
    Reference reference;
    double lo, hi;  // where the function is busy
};

double libraryExp(double x) { return std::exp(x); }
double libraryLog(double x) { return std::log(x); }
double libraryTanh(double x) { return std::tanh(x); }

const Case cases[] = {
    {"exp", &ising::samplerExp, &libraryExp, &mpfr_exp, -746.0, 710.0},
    {"log", &ising::samplerLog, &libraryLog, &mpfr_log, 0.0, 4.0},
    {"tanh", &ising::samplerTanh, &libraryTanh, &mpfr_tanh, -25.0, 25.0},
};

// |y - f(x)| in units of the last place of doubles at f(x) (the subnormal
// spacing below the normal range); 0 where f(x) rounds to no finite double
// and y is that very value (an infinity or NaN), infinite where y is not.
class UlpError {
public:
    UlpError() { mpfr_inits2(256, argument_, exact_, nullptr); }
    ~UlpError() { mpfr_clears(argument_, exact_, nullptr); }
    UlpError(const UlpError&) = delete;
    UlpError& operator=(const UlpError&) = delete;

    double operator()(Reference f, double x, double y)
    {
        mpfr_set_d(argument_, x, MPFR_RNDN);
        f(exact_, argument_, MPFR_RNDN);
        const double rounded = mpfr_get_d(exact_, MPFR_RNDN);
        if (!std::isfinite(rounded) || !std::isfinite(y))
            return sameDouble(rounded, y) ? 0.0 : INFINITY;
        const long e = mpfr_zero_p(exact_) ? -1021L : std::max<long>(mpfr_get_exp(exact_), -1021L);
        mpfr_sub_d(exact_, exact_, y, MPFR_RNDN);
        mpfr_mul_2si(exact_, exact_, 53 - e, MPFR_RNDN);  // in units of 2^(e - 53)
        return std::fabs(mpfr_get_d(exact_, MPFR_RNDN));
    }

private:
    mpfr_t argument_, exact_;
};

TEST(SamplerMathAccuracy, WithinTwoUlpOfTheCorrectlyRoundedResult)
{
    UlpError ulps;
    for (const Case& c : cases) {
        std::vector<double> x = samplermathcases::randomArguments(17, 300000, c.lo, c.hi);
        const std::vector<double> corners = samplermathcases::corners();
        x.insert(x.end(), corners.begin(), corners.end());
        double worst = 0, worstAt = 0;
        for (double xi : x) {
            const double e = ulps(c.reference, xi, c.ours(xi));
            if (!(e <= worst)) {
                worst = e;
                worstAt = xi;
            }
        }
        // Below 2 - 2^-53 + 1/2 ulp of rounding: no more than 2 ulp from the
        // correctly rounded result.
        EXPECT_LE(worst, 1.5) << c.name << " at " << hexDouble(worstAt);
        std::printf("%s: largest error %.3f ulp at %a\n", c.name, worst, worstAt);
    }
}

TEST(SamplerMathAccuracy, SpecialValuesAndEdgesAreTheLibrarys)
{
    for (const Case& c : cases)
        for (double x : samplermathcases::corners()) {
            const double ours = c.ours(x), library = c.library(x);
            const bool special = !std::isfinite(x) || x == 0 || !std::isfinite(library) || library == 0 ||
                                 std::fabs(library) == 1.0 || std::fabs(library) < 0x1p-1022 ||
                                 (c.ours == &ising::samplerTanh && std::fabs(x) < 0x1p-55);
            if (special) {
                EXPECT_TRUE(sameDouble(ours, library))
                    << c.name << "(" << hexDouble(x) << "): " << hexDouble(ours) << " vs " << hexDouble(library);
            }
        }
}

}  // namespace
