// Every fast kernel of the exact module against the plain pass, bit for bit,
// on models chosen to reach the corners of double arithmetic: signed zeros,
// subnormal partial sums, weights that all underflow (the second pass),
// NaN with payloads and infinities in W and b, exact ties between energies.
#include "exact_log_partition.h"
#include "exact_kernels.h"
#include "thread_policy.h"

#include "brute_force.h"
#include "double_bits.h"
#include "special_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using ising::IsingModel;
using ising::MomentSums;
using ising::SimdTarget;

namespace {

using doublebits::firstDifferentElement;
using doublebits::hexDouble;
using doublebits::sameDouble;

enum class Flavour { gaussian, tinyAndSignedZeros, nearSevenHundred, smallIntegers, nanAndInf, frustrated };
constexpr Flavour allFlavours[] = {Flavour::gaussian,     Flavour::tinyAndSignedZeros, Flavour::nearSevenHundred,
                                   Flavour::smallIntegers, Flavour::nanAndInf,          Flavour::frustrated};

const char* flavourName(Flavour f)
{
    switch (f) {
    case Flavour::gaussian: return "gaussian";
    case Flavour::tinyAndSignedZeros: return "tiny and signed zeros";
    case Flavour::nearSevenHundred: return "near +-700";
    case Flavour::smallIntegers: return "small integers";
    case Flavour::nanAndInf: return "NaN and Inf";
    case Flavour::frustrated: return "frustrated (all weights underflow)";
    }
    return "";
}

// Asymmetric W with its diagonal, and b, of one flavour.
bruteforce::Model specialModel(int n, Flavour flavour, unsigned seed)
{
    bruteforce::Model m = bruteforce::randomModel(n, flavour == Flavour::frustrated ? 60.0 : 1.0, seed);
    specialvalues::Rng rng(seed * 7919u + 17u);
    specialvalues::drawEachElement(m.W, m.b, [&](double& x) {
        switch (flavour) {
        case Flavour::tinyAndSignedZeros: x = specialvalues::tinyOrSignedZero(rng); break;
        case Flavour::nearSevenHundred: x = specialvalues::nearSevenHundred(rng); break;
        case Flavour::smallIntegers: {
            const double small[] = {-2.0, -1.0, -0.0, 0.0, 1.0, 2.0};
            x = small[specialvalues::oneOfSix(rng)];
            break;
        }
        case Flavour::nanAndInf: x = specialvalues::nanOrInfinityAtRate(x, 0.08, rng); break;
        default: break;
        }
    });
    return m;
}

struct Results {
    double logZ[3];
    std::vector<double> table, DW, Db;
};

enum Forms { logZOnly = 1, withTable = 2, withMoments = 4, everyForm = 7 };

template <class Run>
Results runForms(const bruteforce::Model& m, int forms, Run run)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    Results r{{0, 0, 0}, std::vector<double>(std::size_t{1} << n), std::vector<double>(n * n),
              std::vector<double>(n)};
    std::vector<std::int32_t> spins(n + 1);
    const IsingModel model{m.n, m.W.data(), m.b.data()};
    const MomentSums sums{m.n, r.DW.data(), r.Db.data()};
    if (forms & logZOnly)
        r.logZ[0] = run(model, spins.data(), nullptr, nullptr);
    if (forms & withTable)
        r.logZ[1] = run(model, spins.data(), r.table.data(), nullptr);
    if (forms & withMoments)
        r.logZ[2] = run(model, spins.data(), nullptr, &sums);
    return r;
}

// The first element that differs, or "" when all have the same bits.
std::string firstDifference(const Results& a, const Results& b)
{
    const char* forms[] = {"logZ", "logZ with table", "logZ with moments"};
    for (int f = 0; f < 3; ++f)
        if (!sameDouble(a.logZ[f], b.logZ[f]))
            return std::string(forms[f]) + ": " + hexDouble(a.logZ[f]) + " vs " + hexDouble(b.logZ[f]);
    std::string d = firstDifferentElement("table", a.table, b.table);
    if (d.empty())
        d = firstDifferentElement("DW", a.DW, b.DW);
    if (d.empty())
        d = firstDifferentElement("Db", a.Db, b.Db);
    return d;
}

// The thread counts every kernel is compared on: one, a few that do not
// divide the work evenly, and all the CPUs this process may use.
std::vector<int> threadCounts()
{
    std::vector<int> counts{1, 2, 3, 7};
    const int all = ising::usableCpuCount();
    if (all != 1 && all != 2 && all != 3 && all != 7)
        counts.push_back(all);
    return counts;
}

// Each kernel forced on each thread count, then the automatic choice on
// every CPU, against the plain pass.
void expectEveryKernelMatchesPlain(const bruteforce::Model& m, const std::string& what, int forms = everyForm)
{
    const Results plain = runForms(m, forms, [](const IsingModel& model, std::int32_t* s, double* t,
                                                const MomentSums* mo) {
        return ising::exactLogPartitionPlain(model, s, t, mo);
    });
    for (SimdTarget target : ising::allSimdTargets) {
        if (!ising::exactKernelFor(target))
            continue;  // not in this build, or not run by this CPU
        for (int threads : threadCounts()) {
            const Results fast = runForms(m, forms, [target, threads](const IsingModel& model, std::int32_t* s,
                                                                      double* t, const MomentSums* mo) {
                return ising::exactLogPartitionOn(target, model, s, t, mo, {threads, nullptr});
            });
            EXPECT_EQ(firstDifference(plain, fast), "")
                << what << ", kernel " << ising::simdTargetName(target) << ", " << threads << " threads";
        }
    }
    const Results dispatched = runForms(m, forms, [](const IsingModel& model, std::int32_t* s, double* t,
                                                     const MomentSums* mo) {
        return ising::exactLogPartition(model, s, t, mo, {ising::usableCpuCount(), nullptr});
    });
    EXPECT_EQ(firstDifference(plain, dispatched), "") << what << ", dispatched";
}

TEST(ExactKernels, TheX86BaselineAndTheWidestTargetArePresent)
{
    EXPECT_NE(ising::exactKernelFor(SimdTarget::portable), nullptr);
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_NE(ising::exactKernelFor(SimdTarget::sse2), nullptr);
#endif
    EXPECT_NE(ising::exactKernelFor(ising::widestSimdTarget()), nullptr);
    if (!ising::cpuRunsSimdTarget(SimdTarget::avx2))
        std::cout << "[ NOTE     ] this CPU does not run AVX2: that kernel is not compared\n";
}

TEST(ExactKernels, SameBitsAsPlainOnEveryFlavourUpToFourteenSpins)
{
    for (int n = 1; n <= 14; ++n)
        for (Flavour f : allFlavours)
            for (unsigned seed : {1u, 2u}) {
                const bruteforce::Model m = specialModel(n, f, 100u * static_cast<unsigned>(n) + seed);
                expectEveryKernelMatchesPlain(m, "n = " + std::to_string(n) + ", " + flavourName(f) +
                                                     ", seed " + std::to_string(seed));
            }
}

// n = 15 .. 24, one size per test so that they run side by side; one
// result form per size keeps the plain pass to seconds.  The flavours
// cycle, so the rescue and the NaN and Inf models come at several sizes.
class ExactKernelsBySize : public testing::TestWithParam<int> {};

TEST_P(ExactKernelsBySize, SameBitsAsPlainOnEveryThreadCount)
{
    const int n = GetParam();
    const int forms[] = {logZOnly, withTable, withMoments};
    const Flavour flavour = allFlavours[n % 6];
    // The rescue (frustrated, n = 17 and 23) comes with logZ alone: two
    // plain passes of the derivatives at n = 23 are too slow for a
    // sanitized build.
    expectEveryKernelMatchesPlain(specialModel(n, flavour, 7u * static_cast<unsigned>(n)),
                                  "n = " + std::to_string(n) + ", " + flavourName(flavour), forms[(n + 1) % 3]);
}

INSTANTIATE_TEST_SUITE_P(FifteenToTwentyFourSpins, ExactKernelsBySize, testing::Range(15, 25));

TEST(ExactKernels, FrustratedModelsTakeTheSecondPass)
{
    // The flavour is only a test of the rescue if the first pass's sum is
    // below 2^-600: log Z - M < log(2^-600) puts it there for every n.
    for (int n : {8, 11, 14}) {
        const bruteforce::Model m = specialModel(n, Flavour::frustrated, 100u * static_cast<unsigned>(n) + 1u);
        std::vector<std::int32_t> spins(static_cast<std::size_t>(n));
        const IsingModel model{n, m.W.data(), m.b.data()};
        const double logZ = ising::exactLogPartitionPlain(model, spins.data(), nullptr, nullptr);
        EXPECT_LT(logZ - ising::energyOffset(model), -600 * std::log(2.0)) << "n = " << n;
        EXPECT_TRUE(std::isfinite(logZ));
    }
}

}  // namespace
