// The three-way split against a long-double brute force over a table of
// models (coupling scales 0.01 .. 100, fields to +-100, ferromagnetic,
// frustrated, random), at every group shape the plug-in picks for n <= 14
// and at uneven and empty groups forced by hand; slabs of a few rows;
// slices merged; the same bits for any thread count; a stopped call.
#include "double_bits.h"
#include "split_models.h"
#include "split_partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using ising::SplitGroups;
using ising::SplitOptions;
using ising::SplitResult;
using ising::CallOutcome;

using split_models::Kind;
using split_models::makeModel;
using split_models::Model;

// Reference values for one model. DW is n x n and holds half the mean of s_j s_k, with a zero
// diagonal; Db holds the mean of each s_j. Both stay all zero when bruteForce runs without
// moments.
struct Exact {
    long double logZ = 0;
    std::vector<long double> DW, Db;
};

// Every state in Gray-code order, scores updated by one flip at a time,
// sums in long double under a running shift.
Exact bruteForce(const Model& m, bool moments)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    std::vector<long double> K(n * n);
    long double E = 0;
    for (std::size_t j = 0; j < n; ++j) {
        // Every spin starts at -1, so a field enters the first score as -b_j. A diagonal entry
        // enters as +0.5 W_jj in every state, because s_j squared is 1, and no later flip touches
        // it.
        E += 0.5L * m.W[j + j * n] - m.b[j];
        for (std::size_t k = 0; k < n; ++k)
            if (j != k) {
                // Only the symmetric part of W reaches the score: W_jk = 3 and W_kj = 1 give K = 2
                // for the pair. K's diagonal stays zero, which the flip step below relies on.
                K[j + k * n] = 0.5L * m.W[j + k * n] + 0.5L * m.W[k + j * n];
                // K is filled on both sides of the diagonal, but a pair counts once in the score;
                // with both spins at -1 their product is +1.
                if (j < k)
                    E += K[j + k * n];
            }
    }
    std::vector<int> s(n, -1);
    // shift is the largest score met so far, and mass, first and second all hold their sums
    // divided by exp(shift). No weight then exceeds 1, where exp(E) itself could overflow for
    // strong couplings.
    long double shift = E, mass = 0;
    std::vector<long double> first(n, 0), second(n * n, 0);
    const std::uint64_t count = std::uint64_t{1} << n;
    for (std::uint64_t i = 0;; ++i) {
        // A new largest score rescales the old sums before its own weight is added. Going from
        // shift 2 to E = 5 multiplies them by exp(-3), and the new state enters with weight 1. All
        // three sums must be scaled together, or the ratios at the end would mix units.
        if (E > shift) {
            const long double scale = std::exp(shift - E);
            mass *= scale;
            for (long double& v : first)
                v *= scale;
            for (long double& v : second)
                v *= scale;
            shift = E;
        }
        const long double w = std::exp(E - shift);
        mass += w;
        if (moments)
            for (std::size_t j = 0; j < n; ++j) {
                first[j] += w * s[j];
                for (std::size_t k = j + 1; k < n; ++k)
                    second[j + k * n] += w * (s[j] * s[k]);
            }
        // The loop must end before a flip is chosen: the lowest set bit of 2^n is bit n, one past
        // the last spin. For n = 0 the single empty state is summed and the loop ends here with
        // logZ = 0.
        if (i + 1 == count)
            break;
        // The spin to flip is the number of trailing zero bits of i + 1, so i = 0, 1, 2, 3 flip
        // spins 0, 1, 0, 2. This walks through all 2^n states without a repeat.
        std::size_t flip = 0;
        while ((((i + 1) >> flip) & 1u) == 0)
            ++flip;
        // The factor that multiplies s[flip] in the score. The sum may run over every k, flip
        // included, because K has a zero diagonal.
        long double field = m.b[flip];
        for (std::size_t k = 0; k < n; ++k)
            field += K[flip + k * n] * s[k];
        // Uses the spin's value from before the flip, so it must come ahead of the sign change.
        // With s = -1 and field = 3 the score rises by 6.
        E -= 2.0L * s[flip] * field;
        s[flip] = -s[flip];
    }
    Exact x;
    x.logZ = shift + std::log(mass);
    x.DW.assign(n * n, 0);
    x.Db.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        // The common factor exp(shift) cancels in these ratios, so only logZ has to add the shift
        // back.
        x.Db[j] = first[j] / mass;
        for (std::size_t k = j + 1; k < n; ++k)
            x.DW[j + k * n] = x.DW[k + j * n] = 0.5L * second[j + k * n] / mass;
    }
    return x;
}

// What one call returned, with buffers of its own. rescued is the count reported by the call,
// which the tests use to tell whether the rescue path ran.
struct SplitRun {
    CallOutcome status;
    double logZ;
    std::vector<double> DW, Db;
    std::int64_t rescued;
};

// Runs the split over the whole model. Without moments it passes null for DW and Db, so those
// vectors keep their fill and must not be compared.
SplitRun runSplit(const Model& m, const SplitOptions& options, bool moments = true)
{
    const std::size_t n = static_cast<std::size_t>(m.n);
    // The fill of -1 exposes a DW entry the call left unwritten, since a true one lies within -0.5
    // .. 0.5.
    SplitRun r{CallOutcome::done, 0, std::vector<double>(n * n, -1.0), std::vector<double>(n, -1.0), 0};
    SplitResult result{{0, 0, 0}, moments ? r.DW.data() : nullptr, moments ? r.Db.data() : nullptr, 0};
    r.status = ising::splitPartition(m.view(), options, result);
    // For a whole run the first mass alone is logZ. Sliced results go through mergeSplitSlices
    // instead.
    r.logZ = result.logMass[0];
    r.rescued = result.rescued;
    return r;
}

SplitOptions optionsFor(const SplitGroups& groups, int threads = 1, std::size_t slabRows = 0)
{
    SplitOptions o;
    o.groups = groups;
    o.call.threads = threads;
    o.slabRows = slabRows;
    return o;
}

// A failed status ends only this helper, so the calling test goes on to its next model.
void expectClose(const SplitRun& r, const Exact& x, const std::string& what, bool moments = true)
{
    ASSERT_EQ(r.status, CallOutcome::done) << what;
    const double logZ = static_cast<double>(x.logZ);
    // Relative for large logZ and absolute below 1: logZ = 5000 allows 5e-9, logZ = 0.2 allows
    // 1e-12. A NaN fails the comparison too.
    EXPECT_LE(std::fabs(r.logZ - logZ), 1e-12 * std::fmax(1.0, std::fabs(logZ))) << what << " logZ " << r.logZ;
    if (!moments)
        return;
    const std::size_t n = r.Db.size();
    for (std::size_t j = 0; j < n; ++j) {
        EXPECT_LE(std::fabs(r.Db[j] - static_cast<double>(x.Db[j])), 1e-12) << what << " Db " << j;
        // The diagonal and the symmetry are held exactly, without a tolerance.
        EXPECT_EQ(r.DW[j + j * n], 0.0) << what;
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_LE(std::fabs(r.DW[j + k * n] - static_cast<double>(x.DW[j + k * n])), 1e-12)
                << what << " DW " << j << "," << k;
            EXPECT_EQ(r.DW[j + k * n], r.DW[k + j * n]) << what;
        }
    }
}

std::string describe(int n, Kind kind, double scale, double field, const SplitGroups& g)
{
    // Indexed by the value of Kind, so the names must keep the order of that enum.
    static const char* const names[] = {"ferro", "frustrated", "random"};
    return "n=" + std::to_string(n) + " " + names[static_cast<int>(kind)] + " scale " + std::to_string(scale) +
           " field " + std::to_string(field) + " groups " + std::to_string(g.size[0]) + "," +
           std::to_string(g.size[1]) + "," + std::to_string(g.size[2]);
}

const Kind kinds[] = {Kind::ferro, Kind::frustrated, Kind::random};
const double scales[] = {0.01, 1.0, 100.0};
const double fields[] = {0.0, 1.0, 100.0};

// Covers 324 models, each with its own seed and each run with and without moments, so the path
// that gets null buffers meets the same range of scores.
TEST(SplitPartition, MatchesBruteForceOverTheTableOfModels)
{
    unsigned seed = 1;
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14})
        for (Kind kind : kinds)
            for (double scale : scales)
                for (double field : fields) {
                    const Model m = makeModel(n, kind, scale, field, seed++);
                    const Exact x = bruteForce(m, true);
                    const SplitGroups g = ising::defaultSplitGroups(n);
                    expectClose(runSplit(m, optionsFor(g)), x, describe(n, kind, scale, field, g));
                    expectClose(runSplit(m, optionsFor(g), false), x, describe(n, kind, scale, field, g), false);
                }
}

// Uneven and empty groups, each in every role of the three products.
TEST(SplitPartition, MatchesBruteForceAtUnevenGroups)
{
    const SplitGroups shapes[] = {{{0, 0, 7}}, {{7, 0, 0}}, {{0, 7, 0}}, {{1, 5, 2}}, {{6, 1, 1}},
                                  {{2, 2, 5}}, {{0, 3, 5}}, {{4, 0, 4}}};
    unsigned seed = 100;
    for (const SplitGroups& g : shapes)
        for (Kind kind : kinds)
            for (double scale : scales) {
                // The group sizes must add up to the number of spins, so n follows from the shape.
                const int n = g.size[0] + g.size[1] + g.size[2];
                const Model m = makeModel(n, kind, scale, 1.0, seed++);
                expectClose(runSplit(m, optionsFor(g)), bruteForce(m, true), describe(n, kind, scale, 1.0, g));
            }
}

// Larger n, where several slabs and rescues happen on their own.
TEST(SplitPartition, MatchesBruteForceAtLargerN)
{
    for (Kind kind : kinds)
        for (double scale : {1.0, 100.0}) {
            const Model m = makeModel(18, kind, scale, 100.0, 7u + static_cast<unsigned>(kind));
            expectClose(runSplit(m, optionsFor(ising::defaultSplitGroups(18), 4)), bruteForce(m, true),
                        describe(18, kind, scale, 100.0, ising::defaultSplitGroups(18)));
        }
    // Moments are off here because the reference visits 2^24 states, and 276 pair products in each
    // would mean over four billion updates.
    const Model m = makeModel(24, Kind::random, 2.0, 1.0, 3);
    expectClose(runSplit(m, optionsFor(ising::defaultSplitGroups(24), 4), false), bruteForce(m, false),
                describe(24, Kind::random, 2.0, 1.0, ising::defaultSplitGroups(24)), false);
}

// Strong couplings whose row and column maxima come from different states
// of the middle group: the product underflows where Z is, and only the
// rescued entries keep logZ finite and right.
TEST(SplitPartition, RescuesEntriesThatLostTheirRange)
{
    const Model m = makeModel(12, Kind::random, 300.0, 100.0, 5);
    const SplitRun r = runSplit(m, optionsFor(ising::defaultSplitGroups(12)));
    expectClose(r, bruteForce(m, true), "scale 300");
    // Without this check the test could pass on a model that never needs a rescue.
    EXPECT_GT(r.rescued, 0);
    EXPECT_LT(r.rescued, 3 * 4096 / 4);
    // The same seed draws the same random numbers, so this is the same pattern with couplings 300
    // times and fields 100 times weaker. It must need no rescue at all.
    const Model weak = makeModel(12, Kind::random, 1.0, 1.0, 5);
    EXPECT_EQ(runSplit(weak, optionsFor(ising::defaultSplitGroups(12))).rescued, 0);
}

// Every step split over a team even at this small n: the team's size
// changes no bit at any slab size, and every slab size stays exact; the
// strong model rescues entries on several workers.
TEST(SplitPartition, SlabsAndThreadsChangeNoBit)
{
    const SplitGroups g = ising::defaultSplitGroups(11);
    for (double scale : {3.0, 300.0}) {
        const Model m = makeModel(11, Kind::random, scale, 1.0, 9);
        const Exact x = bruteForce(m, true);
        for (std::size_t rows : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
            // The one-thread run is the bit reference for its own slab size only. Runs at
            // different slab sizes are each held to the brute force, not to each other's bits.
            const SplitRun whole = runSplit(m, optionsFor(g, 1, rows));
            expectClose(whole, x, "slab rows " + std::to_string(rows));
            // Pins which model rescues: scale 300 must and scale 3 must not, so the thread
            // comparison below covers both paths.
            EXPECT_EQ(whole.rescued > 0, scale > 100.0);
            for (int threads : {2, 5, 16}) {
                SplitOptions o = optionsFor(g, threads, rows);
                o.call.splitEveryCall = true;
                const SplitRun r = runSplit(m, o);
                const std::string what = std::to_string(threads) + " threads, slab rows " + std::to_string(rows);
                EXPECT_TRUE(doublebits::sameDouble(r.logZ, whole.logZ)) << what;
                for (std::size_t i = 0; i < r.DW.size(); ++i)
                    EXPECT_TRUE(doublebits::sameDouble(r.DW[i], whole.DW[i])) << what << " DW " << i;
                for (std::size_t i = 0; i < r.Db.size(); ++i)
                    EXPECT_TRUE(doublebits::sameDouble(r.Db[i], whole.Db[i])) << what << " Db " << i;
                EXPECT_EQ(r.rescued, whole.rescued) << what;
            }
        }
    }
}

// No slice is checked alone: each fills its own result, and only the merged one is compared with
// the brute force.
TEST(SplitPartition, SlicesMergeIntoTheWhole)
{
    const Model m = makeModel(10, Kind::random, 2.0, 0.5, 21);
    const SplitGroups g = ising::defaultSplitGroups(10);
    const Exact x = bruteForce(m, true);
    const std::size_t n = 10;
    for (std::int64_t count : {1, 2, 3, 7, 20}) {
        // One buffer per slice. The results keep raw pointers into these vectors, which must stay
        // alive and unresized until the merge has read them.
        std::vector<std::vector<double>> DW(static_cast<std::size_t>(count), std::vector<double>(n * n));
        std::vector<std::vector<double>> Db(static_cast<std::size_t>(count), std::vector<double>(n));
        std::vector<SplitResult> parts(static_cast<std::size_t>(count));
        for (std::int64_t k = 0; k < count; ++k) {
            SplitOptions o = optionsFor(g);
            o.slice = {k, count};
            SplitResult& p = parts[static_cast<std::size_t>(k)];
            p.DW = DW[static_cast<std::size_t>(k)].data();
            p.Db = Db[static_cast<std::size_t>(k)].data();
            ASSERT_EQ(ising::splitPartition(m.view(), o, p), CallOutcome::done);
        }
        SplitRun merged{CallOutcome::done, 0, std::vector<double>(n * n), std::vector<double>(n), 0};
        merged.logZ = ising::mergeSplitSlices(g, 10, parts.data(), parts.size(), merged.DW.data(), merged.Db.data());
        expectClose(merged, x, std::to_string(count) + " slices");
    }
}

// The stop is requested before the call starts, so the outcome does not depend on timing. The
// contents of the buffers are not checked.
TEST(SplitPartition, StopsWhenAsked)
{
    const Model m = makeModel(12, Kind::random, 1.0, 1.0, 2);
    ising::CallControl control;
    control.requestStop();
    SplitOptions o = optionsFor(ising::defaultSplitGroups(12));
    o.call.control = &control;
    std::vector<double> DW(144), Db(12);
    SplitResult r{{0, 0, 0}, DW.data(), Db.data(), 0};
    EXPECT_EQ(ising::splitPartition(m.view(), o, r), CallOutcome::stopped);
}

// Checks the byte estimate alone; no model of 40 spins is built or run. The limit is 2^31 bytes.
TEST(SplitPartition, PeakMemoryAtFortySpinsStaysUnderTwoGibibytes)
{
    for (bool moments : {false, true})
        EXPECT_LE(ising::splitPeakBytes(ising::defaultSplitGroups(40), moments, 64), std::size_t{2} << 30);
}

}  // namespace
