// The samplers' bits for a fixed seed, frozen: every build runs this test
// (the Windows build under wine too), so all of them give the same bits.
// The models are exact binary fractions and nothing here asks the C
// library for a function value, so the only arithmetic is the samplers'.
#include "gibbs_sampler.h"
#include "importance_sampler.h"

#include "double_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t n = 7;

// W symmetric with a zero diagonal, b and P1 in steps of 1/64: W(j,k) a
// multiple of `strength` / 64, or `frustration` (every pair the same
// antiferromagnetic coupling) when that is not 0.
struct FixedModel {
    std::vector<double> W, b, P1;
    FixedModel(double strength, double frustration) : W(n * n, 0.0), b(n), P1(n)
    {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < j; ++k)
                W[j * n + k] = W[k * n + j] =
                    frustration != 0 ? -frustration : strength * ((j * 37 + k * 11) % 23 - 11) / 64.0;
            b[j] = strength * ((j * 29) % 19 - 9) / 64.0;
            P1[j] = (8 + (j * 13) % 48) / 64.0;
        }
    }
    ising::IsingModel model() const { return {n, W.data(), b.data()}; }
};

// FNV-1a of the bits of DW then Db, as 16 hexadecimal digits.
std::string digest(const std::vector<double>& DW, const std::vector<double>& Db)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const std::vector<double>* v : {&DW, &Db})
        for (double x : *v) {
            std::uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int i = 0; i < 8; ++i) {
                h ^= (bits >> (8 * i)) & 0xffu;
                h *= 0x100000001b3u;
            }
        }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

struct FixedCase {
    const char* name;
    bool gibbs;
    double strength, frustration;
    std::int32_t nsamples, nsweeps;
    const char* expected;  // digest of the results
};

// Gibbs chains in the near and far ranges of tanh; importance sampling in
// the ordinary case and in the log-domain rescue: all 21 pairs frustrated by
// couplings of -32 leave every weight below 2^-600 (the bound on the
// energies exceeds the largest by 18 32), so the means come from the log
// weights, through exp and log.
const FixedCase fixedCases[] = {
    {"brimmow", true, 1.0, 0.0, 300, 6, "a933266b3c4b3796"},
    {"brimmow, strong", true, 8.0, 0.0, 300, 3, "34b352f3a7d462b2"},
    {"quessit", false, 1.0, 0.0, 700, 0, "0f255aeb88e914d6"},
    {"quessit, rescue", false, 1.0, 32.0, 700, 0, "851c28c8b5da5237"},
};

TEST(SamplerFixedBits, EveryPlatformGivesTheFrozenBits)
{
    for (const FixedCase& c : fixedCases) {
        const FixedModel m(c.strength, c.frustration);
        std::vector<double> DW(n * n), Db(n);
        std::vector<std::int32_t> spins(n);
        const ising::MomentSums moments{n, DW.data(), Db.data()};
        const ising::SamplerRun run{{11, c.gibbs ? ising::SamplerModule::brimmow : ising::SamplerModule::quessit, 3}, {1, nullptr}};
        if (c.gibbs)
            ising::gibbsSample(m.model(), m.P1.data(), c.nsamples, c.nsweeps, run, spins.data(), moments);
        else
            ising::importanceSample(m.model(), m.P1.data(), c.nsamples, run, spins.data(), moments, nullptr);
        EXPECT_EQ(digest(DW, Db), c.expected) << c.name << ": DW(2,1) = " << doublebits::hexDouble(DW[1])
                                               << ", Db(1) = " << doublebits::hexDouble(Db[0]);
    }
}

}  // namespace
