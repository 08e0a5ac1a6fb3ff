// Every fast kernel of the two samplers, on 1, 2, 3 and all usable
// threads, against the plain samplers, bit for bit, from the same streams:
// models with signed zeros, subnormals, values near +-700, NaN with
// payloads and infinities, weights that leave the trusted range (the
// log-domain rescue) and P1 outside [0, 1].
#include "gibbs_kernels.h"
#include "gibbs_sampler.h"
#include "importance_kernels.h"
#include "importance_sampler.h"

#include "double_bits.h"
#include "special_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using ising::IsingModel;
using ising::MomentSums;
using ising::SimdTarget;

namespace {

using doublebits::firstDifferentElement;

// Runs the plain samplers and the fast ones from equal streams and requires equal results.
// makeCase builds a model from a seed, replay hands it to a sampler wrapped in a lambda and
// collects the outputs, and firstDifference turns two such outcomes into an empty string or the
// place where they part. The two expect functions compute the plain outcome once, then compare it
// with each kernel that is present, on several thread counts, and last with the entry point that
// is given no target. Models and streams come from seeds alone, so the seed in a failure message
// rebuilds the model.
enum class Flavour { gaussian, tinyAndSignedZeros, nearSevenHundred, nanAndInf, strongFields, dominantBias, underflowing };
// Kept by hand in step with the enum: a flavour not listed here is never tested. The length
// matters too. The small-model tests step one counter through these 7 flavours and through 8
// sample counts, so every flavour meets every count as n grows; with 8 flavours each would be tied
// to a single count.
constexpr Flavour allFlavours[] = {Flavour::gaussian,     Flavour::tinyAndSignedZeros, Flavour::nearSevenHundred,
                                   Flavour::nanAndInf,    Flavour::strongFields,       Flavour::dominantBias,
                                   Flavour::underflowing};

const char* flavourName(Flavour f)
{
    switch (f) {
    case Flavour::gaussian: return "gaussian";
    case Flavour::tinyAndSignedZeros: return "tiny and signed zeros";
    case Flavour::nearSevenHundred: return "near +-700";
    case Flavour::nanAndInf: return "NaN and Inf";
    case Flavour::strongFields: return "strong fields";
    case Flavour::dominantBias: return "dominant bias (rescue midway)";
    case Flavour::underflowing: return "underflowing (rescue throughout)";
    }
    return "";
}

// One model with its P1: W holds n * n values, b and P1 hold n each. The text in what goes into
// failure messages.
struct Case {
    int n;
    std::vector<double> W, b, P1;
    std::string what;
};

// Asymmetric W with its diagonal, b and P1 of one flavour.  Every eighth P1
// entry is one of 0, 1, -0.5, 1.5, -0.0, 1e-300, NaN in turn (NaN only with
// the NaN flavour: it makes every weight NaN).
Case makeCase(int n, Flavour flavour, unsigned seed)
{
    specialvalues::Rng rng(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    auto unit = [&rng] { return specialvalues::unit(rng); };
    Case c{n, std::vector<double>(static_cast<std::size_t>(n * n)), std::vector<double>(static_cast<std::size_t>(n)),
           std::vector<double>(static_cast<std::size_t>(n)), ""};
    const double scale = flavour == Flavour::strongFields ? 30.0 : flavour == Flavour::underflowing ? 60.0 : 1.0;
    specialvalues::drawEachElement(c.W, c.b, [&](double& x) {
        // Drawn for every flavour, even where the switch then replaces it, as it does for tiny
        // values and signed zeros. Taking this draw away would change every model made from a
        // given seed.
        x = scale * normal(rng);
        switch (flavour) {
        case Flavour::tinyAndSignedZeros: x = specialvalues::tinyOrSignedZero(rng); break;
        case Flavour::nearSevenHundred:
            if (unit() < 0.3)
                x = specialvalues::nearSevenHundred(rng);
            break;
        // The rate is per element: n = 20 has 420 of them and gets about 21 special values, while
        // n = 1 has two and mostly gets none.
        case Flavour::nanAndInf: x = specialvalues::nanOrInfinityAtRate(x, 0.05, rng); break;
        default: break;
        }
    });
    if (flavour == Flavour::dominantBias)
        c.b[0] = 2000.0;  // s_0 = -1 weighs exp(-4000): out of range, at a random sample
    const double extremes[] = {0.0, 1.0, -0.5, 1.5, -0.0, 1e-300, NAN};
    // NaN stands last in the list so that a count of 6 leaves it out. With seed 5 and six
    // extremes, entry 7 takes index (0 + 5) % 6 = 5, which is 1e-300, and entry 15 takes (1 + 5) %
    // 6 = 0, which is 0.0. Models of fewer than 8 spins get no extreme.
    const int extremeCount = flavour == Flavour::nanAndInf ? 7 : 6;
    for (int j = 0; j < n; ++j) {
        double& p = c.P1[static_cast<std::size_t>(j)];
        p = 0.1 + 0.8 * unit();
        if (j % 8 == 7)
            p = extremes[(j / 8 + static_cast<int>(seed)) % extremeCount];
    }
    // Set after the loop, which would overwrite it. An even chance for spin 0 makes both of its
    // values turn up among the samples, so the huge and the tiny weights meet in one run.
    if (flavour == Flavour::dominantBias)
        c.P1[0] = 0.5;
    c.what = "n = " + std::to_string(n) + ", " + flavourName(flavour) + ", seed " + std::to_string(seed);
    return c;
}

// Results of one run. The last vector holds one figure for importance sampling and stays empty for
// Gibbs, so the same comparison serves both.
struct Outcome {
    std::vector<double> DW, Db;
    std::vector<double> effectiveSamples;  // the importance sampler's figure, when asked for
};

// Gives the sampler fresh, zeroed sums and its own spin buffer, so nothing carries over between
// two runs that are compared. The callable must return true when the run finished, and must not
// keep the pointers, as the buffers other than the result end with this call.
template <class Run>
Outcome replay(const Case& c, Run run)
{
    const std::size_t n = static_cast<std::size_t>(c.n);
    Outcome o{std::vector<double>(n * n), std::vector<double>(n), {}};
    std::vector<std::int32_t> spins(n + 1);
    const bool finished =
        run(IsingModel{c.n, c.W.data(), c.b.data()}, c.P1.data(), spins.data(), MomentSums{c.n, o.DW.data(), o.Db.data()});
    // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(finished);
    return o;
}

// Compares in order and stops at the first mismatch, so a difference in the effective samples is
// reported only when DW and Db agree.
std::string firstDifference(const Outcome& a, const Outcome& b)
{
    std::string d = firstDifferentElement("DW", a.DW, b.DW);
    if (d.empty())
        d = firstDifferentElement("Db", a.Db, b.Db);
    return d.empty() ? firstDifferentElement("effective samples", a.effectiveSamples, b.effectiveSamples) : d;
}

// The thread counts every fast path is run with: the calling thread alone,
// a few, and every usable CPU.
std::vector<int> threadCounts()
{
    std::vector<int> counts = {1, 2, 3};
    const int all = ising::usableCpuCount();
    // Avoids running a count twice: 8 usable CPUs give 1, 2, 3, 8, while 2 give just 1, 2, 3,
    // where the last asks for more threads than there are CPUs.
    if (all > 3)
        counts.push_back(all);
    return counts;
}

// Equal arguments give equal streams, which is what makes the comparisons meaningful: the plain
// and the fast run must be given the same module and seed. The added 1 keeps seed 0 from making
// the product 0.
ising::CallStreams streamsOf(ising::SamplerModule module, unsigned seed)
{
    return {0x9e3779b97f4a7c15u * (seed + 1u), module, seed % 5u};
}

// ---------------------------------------------------------------- importance

Outcome importancePlain(const Case& c, std::int32_t N, unsigned seed)
{
    const ising::CallStreams streams = streamsOf(ising::SamplerModule::quessit, seed);
    double ess = 0;
    Outcome o = replay(c, [&](const IsingModel& m, const double* P1, std::int32_t* s, const MomentSums& sums) {
        return ising::importanceSamplePlain(m, P1, N, streams, s, sums, nullptr, &ess);
    });
    // Stored only after replay has returned, because the lambda writes the figure through its
    // reference to the local variable.
    o.effectiveSamples = {ess};
    return o;
}

void expectImportanceKernelsMatchPlain(const Case& c, std::int32_t N, unsigned seed)
{
    const Outcome plain = importancePlain(c, N, seed);
    const ising::CallStreams streams = streamsOf(ising::SamplerModule::quessit, seed);
    const std::string what = c.what + ", nsamples " + std::to_string(N);
    for (SimdTarget target : ising::allSimdTargets) {
        if (!ising::importanceKernelFor(target))
            continue;  // not in this build, or not run by this CPU
        for (int threads : threadCounts()) {
            const ising::SamplerRun run{streams, {threads, nullptr, true}};
            double ess = 0;
            Outcome fast =
                replay(c, [&](const IsingModel& m, const double* P1, std::int32_t* s, const MomentSums& sums) {
                    return ising::importanceSampleOn(target, m, P1, N, run, s, sums, &ess);
                });
            fast.effectiveSamples = {ess};
            EXPECT_EQ(firstDifference(plain, fast), "")
                << what << ", kernel " << ising::simdTargetName(target) << ", " << threads << " threads";
        }
    }
    // No target is named here, so this also covers the sampler's own choice of path.
    const ising::SamplerRun run{streams, {ising::usableCpuCount(), nullptr}};
    double ess = 0;
    Outcome dispatched =
        replay(c, [&](const IsingModel& m, const double* P1, std::int32_t* s, const MomentSums& sums) {
            return ising::importanceSample(m, P1, N, run, s, sums, &ess);
        });
    dispatched.effectiveSamples = {ess};
    EXPECT_EQ(firstDifference(plain, dispatched), "") << what << ", dispatched";
}

// The comparison loops skip a target whose kernel is null, so a build that lost its kernels would
// pass them without testing anything. This test makes such a loss visible.
TEST(SamplerKernels, TheX86BaselineAndTheWidestTargetArePresent)
{
    EXPECT_NE(ising::importanceKernelFor(SimdTarget::portable), nullptr);
    EXPECT_NE(ising::gibbsKernelsFor(SimdTarget::portable), nullptr);
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_NE(ising::importanceKernelFor(SimdTarget::sse2), nullptr);
    EXPECT_NE(ising::gibbsKernelsFor(SimdTarget::sse2), nullptr);
#endif
    EXPECT_NE(ising::importanceKernelFor(ising::widestSimdTarget()), nullptr);
    EXPECT_NE(ising::gibbsKernelsFor(ising::widestSimdTarget()), nullptr);
}

TEST(ImportanceKernels, SameBitsAsPlainOnEveryFlavourFromOneToTwentySpins)
{
    // Counts around the batch of 16, and none at all (0/0) or negative.
    const std::int32_t counts[] = {40, 17, 16, 1, 0, -3, 33, 15};
    // The counter runs on across n, so a flavour's count shifts with each size: gaussian gets 40
    // at n = 1, 15 at n = 2 and 33 at n = 3.
    int i = 0;
    for (int n = 1; n <= 20; ++n)
        for (Flavour f : allFlavours) {
            const unsigned seed = 100u * static_cast<unsigned>(n) + static_cast<unsigned>(i);
            expectImportanceKernelsMatchPlain(makeCase(n, f, seed), counts[i++ % 8], seed);
        }
}

TEST(ImportanceKernels, SameBitsAsPlainOnLargerModels)
{
    // Column blocks of 32 and 16 elements, single vectors and a scalar tail.
    int i = 0;
    // Against those block sizes, 31 is 16 + 15, 37 is 32 + 5, 64 is two full blocks with no rest,
    // and 101 is 3 * 32 + 5.
    for (int n : {31, 37, 64, 101})
        for (Flavour f : allFlavours) {
            const unsigned seed = 7u * static_cast<unsigned>(n) + static_cast<unsigned>(i++);
            expectImportanceKernelsMatchPlain(makeCase(n, f, seed), 50, seed + 9u);
        }
}

TEST(ImportanceKernels, TheRescueCasesReallyLeaveTheTrustedRange)
{
    // Without the rescue every weight of the underflowing flavour is 0 and
    // the results 0/0; with it they are finite.  The dominant bias keeps a
    // trusted total: the plain sums stand.
    auto expectFiniteAndMatching = [](Case c, std::int32_t N, unsigned seed) {
        // Replaces the extreme that makeCase puts at entry 7 of these 12-spin models (1e-300 for
        // seed 5, 0.0 for seed 6), so that a finite result depends on the handling of the weights
        // and not on P1. The case is taken by value to allow this.
        for (double& p : c.P1)
            p = 0.5;
        // The loop binds to a member of the returned temporary, which keeps the whole outcome
        // alive until the loop ends.
        for (double v : importancePlain(c, N, seed).Db)
            EXPECT_TRUE(std::isfinite(v)) << c.what;
        expectImportanceKernelsMatchPlain(c, N, seed);
    };
    expectFiniteAndMatching(makeCase(12, Flavour::underflowing, 5u), 40, 3u);
    expectFiniteAndMatching(makeCase(12, Flavour::dominantBias, 6u), 64, 4u);
}

// --------------------------------------------------------------------- Gibbs

Outcome gibbsPlain(const Case& c, std::int32_t N, std::int32_t sweeps, unsigned seed)
{
    const ising::CallStreams streams = streamsOf(ising::SamplerModule::brimmow, seed);
    return replay(c, [&](const IsingModel& m, const double* P1, std::int32_t* s, const MomentSums& sums) {
        return ising::gibbsSamplePlain(m, P1, N, sweeps, streams, s, sums);
    });
}

void expectGibbsKernelsMatchPlain(const Case& c, std::int32_t N, std::int32_t sweeps, unsigned seed)
{
    const Outcome plain = gibbsPlain(c, N, sweeps, seed);
    const std::string what = c.what + ", nsamples " + std::to_string(N) + ", nsweeps " + std::to_string(sweeps);
    const ising::CallStreams streams = streamsOf(ising::SamplerModule::brimmow, seed);
    for (SimdTarget target : ising::allSimdTargets) {
        const ising::GibbsKernelSet* set = ising::gibbsKernelsFor(target);
        if (!set)
            continue;
        // Each width is called directly, past the choice gibbsKernelFor would make, so wide groups
        // also run with few chains, down to a single one. A lane count of 0 marks an empty slot.
        for (const ising::GibbsKernel& kernel : set->byWidth) {
            if (kernel.lanes == 0)
                continue;
            for (int threads : threadCounts()) {
                const ising::SamplerRun run{streams, {threads, nullptr, true}};
                const Outcome fast =
                    replay(c, [&](const IsingModel& m, const double* P1, std::int32_t*, const MomentSums& sums) {
                        return ising::gibbsSampleGrouped(kernel, m, P1, N, sweeps, run, sums) ==
                               ising::CallOutcome::done;
                    });
                EXPECT_EQ(firstDifference(plain, fast), "") << what << ", kernel " << ising::simdTargetName(target)
                                                            << " x" << kernel.lanes << ", " << threads << " threads";
            }
        }
    }
    const ising::SamplerRun run{streams, {ising::usableCpuCount(), nullptr}};
    const Outcome dispatched =
        replay(c, [&](const IsingModel& m, const double* P1, std::int32_t* s, const MomentSums& sums) {
            return ising::gibbsSample(m, P1, N, sweeps, run, s, sums);
        });
    EXPECT_EQ(firstDifference(plain, dispatched), "") << what << ", dispatched";
}

TEST(GibbsKernels, SameBitsAsPlainOnEveryFlavourFromOneToTwentySpins)
{
    // Chain counts around the groups of 4 .. 32 lanes, and none at all.
    const std::int32_t counts[] = {33, 5, 32, 1, 0, -1, 17, 70};
    // One counter indexes both lists, so only positions of equal parity meet: i = 2 gives 32
    // chains with 0 sweeps, i = 6 gives 17 chains with 3. The 24 possible pairs all occur within
    // the 140 cases.
    const std::int32_t sweeps[] = {3, 1, 0, 2, -2, 5};
    int i = 0;
    for (int n = 1; n <= 20; ++n)
        for (Flavour f : allFlavours) {
            const unsigned seed = 300u * static_cast<unsigned>(n) + static_cast<unsigned>(i);
            expectGibbsKernelsMatchPlain(makeCase(n, f, seed), counts[i % 8], sweeps[i % 6], seed);
            ++i;
        }
}

TEST(GibbsKernels, SameBitsAsPlainOnLargerModels)
{
    int i = 0;
    for (int n : {33, 64})
        for (Flavour f : allFlavours) {
            const unsigned seed = 11u * static_cast<unsigned>(n) + static_cast<unsigned>(i++);
            expectGibbsKernelsMatchPlain(makeCase(n, f, seed), 37, 4, seed + 21u);
        }
}

TEST(GibbsKernels, WideGroupsOnlyWhereEveryWorkerGetsSeveral)
{
    for (SimdTarget target : ising::allSimdTargets) {
        const ising::GibbsKernelSet* set = ising::gibbsKernelsFor(target);
        if (!set)
            continue;
        // Relies on each set listing its widest kernel first; reordering byWidth breaks this
        // check.
        const std::int32_t widest = set->byWidth[0].lanes;
        EXPECT_EQ(ising::gibbsKernelFor(*set, 1000, 1)->lanes, widest);
        const ising::GibbsKernel* few = ising::gibbsKernelFor(*set, 5, 1);
        // Five chains do not fill two groups of even 4 lanes, so the narrowest kernel is expected,
        // and every set present must have one of 4 lanes.
        EXPECT_EQ(few->lanes, 4);
        // With 15 workers each must get at least four full groups: 16 lanes need 16 * 4 * 15 = 960
        // chains and pass, 32 lanes would need 1920 and fail.
        EXPECT_LE(ising::gibbsKernelFor(*set, 1000, 15)->lanes * 4 * 15, 1000);
    }
}

}  // namespace
