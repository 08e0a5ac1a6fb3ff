// The pseudo-likelihood pass against a plain double loop of its formulas
// (log(2 cosh h) and tanh from the C library), its curvature product
// against central differences of its own gradient, and the bits it keeps
// across the three storages of the same spins, across team sizes and
// across the targets of its elementwise kernel; the curvature weights it
// gives on the way against the exact curvature product.
#include "double_bits.h"
#include "pseudo_kernels.h"
#include "pseudo_likelihood.h"
#include "special_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

using namespace ising;
using doublebits::sameDouble;

namespace {

// Element (i, j) of the spins is at i + j * rows. Empty weights mean that every row weighs 1.
struct Sample {
    std::size_t rows, n;
    std::vector<double> spins;  // -1/+1, M x n column-major
    std::vector<double> W, b, weights;
};

// Draws one number for each pair and writes it to both halves, leaving the diagonal at zero. The
// generator is taken by reference, so the caller's later draws depend on n.
std::vector<double> symmetricZeroDiagonal(std::size_t n, double scale, std::mt19937_64& rng)
{
    std::normal_distribution<double> normal(0.0, scale);
    std::vector<double> A(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < k; ++j)
            A[j + k * n] = A[k + j * n] = normal(rng);
    return A;
}

Sample drawSample(std::size_t rows, std::size_t n, double scale, bool weighted, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    // Braced initialisers run from left to right, so W is drawn here before the spins, then come b
    // and the weights. Changing that order changes the sample of every seed. With the weights
    // last, one seed gives the same model and spins whether weighted or not.
    Sample s{rows, n, std::vector<double>(rows * n), symmetricZeroDiagonal(n, scale, rng), std::vector<double>(n), {}};
    std::bernoulli_distribution up(0.6);
    for (double& x : s.spins)
        x = up(rng) ? 1.0 : -1.0;
    std::normal_distribution<double> normal(0.0, scale);
    for (double& v : s.b)
        v = normal(rng);
    if (weighted) {
        std::uniform_real_distribution<double> uniform(0.0, 2.0);
        // Rows 0, 5, 10 and so on weigh nothing. A weighted sample therefore needs more than one
        // row, or its total weight would be zero and the normalisation would divide by it.
        for (std::size_t i = 0; i < rows; ++i)
            s.weights.push_back(i % 5 == 0 ? 0.0 : uniform(rng));  // some rows weigh nothing
    }
    return s;
}

// Holds the results of the plain loops and those of the tested pass alike, so that both go through
// the same comparisons. GW is n x n column-major.
struct Reference {
    double value;
    std::vector<double> GW, gb;
};

// The formulas term by term, as written in pseudo_likelihood.h.
Reference plainObjective(const Sample& s)
{
    const std::size_t n = s.n, M = s.rows;
    // The row weights are divided by their sum, which makes the value and gradient weighted means:
    // scaling all weights by one factor changes nothing.
    double total = 0.0;
    for (std::size_t i = 0; i < M; ++i)
        total += s.weights.empty() ? 1.0 : s.weights[i];
    Reference r{0.0, std::vector<double>(n * n, 0.0), std::vector<double>(n, 0.0)};
    std::vector<double> XR(n * n, 0.0);
    for (std::size_t i = 0; i < M; ++i) {
        const double w = (s.weights.empty() ? 1.0 : s.weights[i]) / total;
        for (std::size_t j = 0; j < n; ++j) {
            // The field on spin j from all the others. The term k = j adds nothing because the
            // diagonal of W is zero.
            double h = s.b[j];
            for (std::size_t k = 0; k < n; ++k)
                h += s.spins[i + k * M] * s.W[k + j * n];
            const double x = s.spins[i + j * M];
            // x * h - log(2 cosh h) is the log probability of spin x in field h, and it is
            // subtracted because the value is a loss to minimise. Plain cosh overflows once |h|
            // passes about 710, so the samples must keep their fields well below that.
            r.value -= w * (x * h - std::log(2.0 * std::cosh(h)));
            // The derivative in h of the log probability above, times the row's weight; its sign
            // turns where it enters gb and GW.
            const double residual = w * (x - std::tanh(h));
            r.gb[j] -= residual;
            for (std::size_t k = 0; k < n; ++k)
                XR[k + j * n] += s.spins[i + k * M] * residual;
        }
    }
    // W[j, k] and W[k, j] are one parameter that enters the fields of both spins, so its
    // derivative is the sum of the two entries of XR. The diagonal is no parameter and gets zero.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            r.GW[j + k * n] = j == k ? 0.0 : -(XR[j + k * n] + XR[k + j * n]);
    return r;
}

// The spins of a sample in one of the three storages.
struct HeldStates {
    // Owns the converted spins that a PseudoData only points to, so it must outlive every call
    // that uses that data.
    std::vector<std::int8_t> int8;
    std::vector<std::uint8_t> bytes;
    PseudoData data;
};

// The double storage is not copied: its data points straight into the sample, which must then stay
// alive and unchanged as well.
PseudoData dataOf(const Sample& s, StateStorage storage, HeldStates& held)
{
    const void* states = s.spins.data();
    if (storage == StateStorage::int8PlusMinus) {
        held.int8.assign(s.spins.begin(), s.spins.end());
        states = held.int8.data();
    } else if (storage == StateStorage::bytesZeroOne) {
        // This appends, so held must be fresh for each conversion.
        for (double x : s.spins)
            held.bytes.push_back(x > 0 ? 1 : 0);
        states = held.bytes.data();
    }
    return {states, storage, s.rows, s.n, s.weights.empty() ? nullptr : s.weights.data()};
}

// With a direction VW it returns the curvature product, otherwise the objective and its gradient.
// A caller that gives VW must give vb too.
Reference run(const Sample& s, StateStorage storage, int threads, const double* VW = nullptr,
              const double* vb = nullptr)
{
    HeldStates held;
    const PseudoData data = dataOf(s, storage, held);
    Reference r{0.0, std::vector<double>(s.n * s.n), std::vector<double>(s.n)};
    PseudoResult result{0.0, r.GW.data(), r.gb.data()};
    const PseudoModel model{s.W.data(), s.b.data()};
    const CallOutcome status = VW ? pseudoCurvatureProduct(data, model, VW, vb, result, {threads, nullptr})
                                   : pseudoObjective(data, model, result, {threads, nullptr});
    EXPECT_EQ(status, CallOutcome::done);
    // The gradient went straight into r through the pointers, but the value lives in result and
    // has to be copied.
    r.value = result.value;
    return r;
}

// The largest absolute difference, zero for empty input. b must be at least as long as a.
double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Equality of bits, not of values: it tells +0 from -0, which == does not. The vectors of both
// must have the same lengths.
bool sameBits(const Reference& a, const Reference& b)
{
    if (!sameDouble(a.value, b.value))
        return false;
    for (std::size_t i = 0; i < a.GW.size(); ++i)
        if (!sameDouble(a.GW[i], b.GW[i]))
            return false;
    for (std::size_t i = 0; i < a.gb.size(); ++i)
        if (!sameDouble(a.gb[i], b.gb[i]))
            return false;
    return true;
}

// RefusesAStateOutsideItsCoding pairs its buffers with these entries by index, so the order
// matters there.
constexpr StateStorage allStorages[] = {StateStorage::int8PlusMinus, StateStorage::bytesZeroOne,
                                        StateStorage::doublePlusMinus};

struct Case {
    std::size_t rows, n;
    double scale;
    bool weighted;
};

// Rows short of a vector, of a piece and of several pieces; one spin;
// strong fields where tanh is within rounding of +-1.
constexpr Case cases[] = {{1, 1, 0.5, false},   {3, 2, 0.5, true},   {7, 5, 1.0, false},
                          {300, 6, 0.3, true},  {257, 13, 2.0, false}, {1000, 9, 8.0, true},
                          {40, 30, 0.2, false}};

TEST(PseudoLikelihood, MatchesThePlainFormulasInEveryStorage)
{
    for (const Case& c : cases) {
        // The seed comes from the shape, so each case has its own sample and repeats it on each
        // run: 7 rows of 5 spins use seed 54.
        const Sample s = drawSample(c.rows, c.n, c.scale, c.weighted, 7 * c.rows + c.n);
        const Reference plain = plainObjective(s);
        // Only this run is held against the plain formulas with a tolerance. The storages are then
        // compared with it bit for bit, which ties them to the formulas too.
        const Reference first = run(s, StateStorage::int8PlusMinus, 1);
        const double scale = std::max(1.0, std::fabs(plain.value));
        EXPECT_NEAR(first.value, plain.value, 1e-13 * scale) << c.rows << " x " << c.n;
        EXPECT_LT(largestDifference(first.GW, plain.GW), 1e-13) << c.rows << " x " << c.n;
        EXPECT_LT(largestDifference(first.gb, plain.gb), 1e-13) << c.rows << " x " << c.n;
        for (StateStorage storage : allStorages)
            EXPECT_TRUE(sameBits(run(s, storage, 1), first)) << c.rows << " x " << c.n;
    }
}

// Three chunks of rows (the last one short), each of many pieces.
TEST(PseudoLikelihood, GivesTheSameBitsOnEveryTeamSize)
{
    const Sample s = drawSample(70001, 32, 0.2, true, 11);
    // A direction must be symmetric with a zero diagonal, like the couplings themselves, so W
    // serves as its own.
    const std::vector<double> V = s.W;
    const std::vector<double> vb(s.n, 0.25);
    const Reference one = run(s, StateStorage::int8PlusMinus, 1);
    const Reference curvatureOne = run(s, StateStorage::int8PlusMinus, 1, V.data(), vb.data());
    for (int threads : {2, 3, 4}) {
        EXPECT_TRUE(sameBits(run(s, StateStorage::int8PlusMinus, threads), one)) << threads;
        EXPECT_TRUE(sameBits(run(s, StateStorage::int8PlusMinus, threads, V.data(), vb.data()), curvatureOne))
            << threads;
    }
}

// H v against (g(theta + e v) - g(theta - e v)) / 2e, which errs by about
// e^2 times the third derivatives.
TEST(PseudoLikelihood, CurvatureProductIsTheGradientsDerivative)
{
    for (bool weighted : {false, true}) {
        Sample s = drawSample(400, 6, 0.7, weighted, weighted ? 3 : 4);
        std::mt19937_64 rng(5);
        const std::vector<double> V = symmetricZeroDiagonal(s.n, 1.0, rng);
        const std::vector<double> vb = {0.3, -1.0, 0.5, 0.0, 2.0, -0.7};
        const Reference Hv = run(s, StateStorage::bytesZeroOne, 2, V.data(), vb.data());
        // The step balances two errors: the central difference errs by about e^2 = 1e-10, and
        // rounding in the gradients, divided by 2e, by about 1e-11. Both lie well under the 1e-7
        // allowed.
        const double e = 1e-5;
        // shifted overwrites the model inside s, so each shift starts from this copy and does not
        // add to the one before. Hv has to be computed before the first shift.
        const Sample base = s;
        auto shifted = [&](double t) {
            for (std::size_t i = 0; i < s.W.size(); ++i)
                s.W[i] = base.W[i] + t * V[i];
            for (std::size_t j = 0; j < s.n; ++j)
                s.b[j] = base.b[j] + t * vb[j];
            return run(s, StateStorage::doublePlusMinus, 1);
        };
        const Reference up = shifted(e), down = shifted(-e);
        for (std::size_t i = 0; i < Hv.GW.size(); ++i)
            EXPECT_NEAR(Hv.GW[i], (up.GW[i] - down.GW[i]) / (2 * e), 1e-7) << i;
        for (std::size_t j = 0; j < s.n; ++j)
            EXPECT_NEAR(Hv.gb[j], (up.gb[j] - down.gb[j]) / (2 * e), 1e-7) << j;
    }
}

// [X 1]' (D .* ([X 1] [V; vb'])) in double from the pass's single curvature
// weights D: the Hessian's product, off the diagonal symmetrised.
Reference productFromWeights(const Sample& s, const std::vector<float>& D, const std::vector<double>& V,
                             const std::vector<double>& vb)
{
    const std::size_t n = s.n, M = s.rows;
    Reference r{0.0, std::vector<double>(n * n, 0.0), std::vector<double>(n, 0.0)};
    std::vector<double> XE(n * n, 0.0);
    for (std::size_t i = 0; i < M; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // The change of the field on spin j when the model moves along (V, vb).
            double field = vb[j];
            for (std::size_t k = 0; k < n; ++k)
                field += s.spins[i + k * M] * V[k + j * n];
            // D must already carry the normalised row weight, since s.weights is not read here. No
            // minus sign is needed: the gradient holds -w (x - tanh h), whose derivative in h is
            // +w sech^2 h.
            const double e = static_cast<double>(D[i + j * M]) * field;
            r.gb[j] += e;
            for (std::size_t k = 0; k < n; ++k)
                XE[k + j * n] += s.spins[i + k * M] * e;
        }
    // Both entries of a pair are added, for the same reason as in the gradient: the pair is one
    // parameter.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            r.GW[j + k * n] = j == k ? 0.0 : XE[j + k * n] + XE[k + j * n];
    return r;
}

// The curvature weights a pass gives on the way: the exact product's
// within single precision, over two chunks of rows, weighted and not; the
// value and gradient keep their bits; the weights' bits are the same on
// every team size.
TEST(PseudoLikelihood, CurvatureWeightsGiveTheHessiansProducts)
{
    for (const Case& c : {Case{70001, 32, 0.2, true}, Case{300, 6, 2.0, false}}) {
        const Sample s = drawSample(c.rows, c.n, c.scale, c.weighted, 13);
        std::mt19937_64 rng(8);
        const std::vector<double> V = symmetricZeroDiagonal(s.n, 1.0, rng);
        const std::vector<double> vb(s.n, -0.5);
        HeldStates held;
        const PseudoData data = dataOf(s, StateStorage::int8PlusMinus, held);
        // No curvature weight is negative, so an element still at -1 was never written. If both
        // team sizes missed it, their bits would agree, but the product built from D would be off.
        std::vector<float> D(s.rows * s.n, -1.0f), D1 = D;
        for (int threads : {1, 3}) {
            Reference r{0.0, std::vector<double>(s.n * s.n), std::vector<double>(s.n)};
            // One thread fills D1 and three fill D, so neither run can hide behind what the other
            // wrote.
            PseudoResult result{0.0, r.GW.data(), r.gb.data(), threads == 1 ? D1.data() : D.data()};
            ASSERT_EQ(pseudoObjective(data, {s.W.data(), s.b.data()}, result, {threads, nullptr}), CallOutcome::done);
            r.value = result.value;
            // The yardstick run asks for no weights, so this catches a pass whose value or
            // gradient changes when they are requested.
            EXPECT_TRUE(sameBits(r, run(s, StateStorage::int8PlusMinus, 1))) << threads;
        }
        EXPECT_EQ(std::memcmp(D.data(), D1.data(), D.size() * sizeof(float)), 0);
        const Reference exact = run(s, StateStorage::int8PlusMinus, 1, V.data(), vb.data());
        const Reference fromWeights = productFromWeights(s, D, V, vb);
        // The tolerance follows the largest entry of the exact product. Rounding to float errs by
        // about 6e-8 of each weight, which 1e-6 of that size leaves room for.
        double size = 0.0;
        for (double v : exact.GW)
            size = std::max(size, std::fabs(v));
        EXPECT_LT(largestDifference(fromWeights.GW, exact.GW), 1e-6 * size) << c.rows;
        EXPECT_LT(largestDifference(fromWeights.gb, exact.gb), 1e-6 * size) << c.rows;
    }
}

TEST(PseudoLikelihood, RefusesAStateOutsideItsCoding)
{
    const Sample s = drawSample(600, 3, 0.5, false, 2);
    std::vector<std::int8_t> int8(s.spins.begin(), s.spins.end());
    std::vector<std::uint8_t> bytes(s.spins.size(), 1);
    std::vector<double> doubles = s.spins;
    // The very last element, row 599 of column 2, so a scan that ends early would miss it. Zero is
    // a proper state in the zero-one coding but not in this one.
    int8[599 + 2 * 600] = 0;
    bytes[301] = 2;
    doubles[5] = 0.5;
    const void* held[] = {int8.data(), bytes.data(), doubles.data()};
    std::vector<double> GW(9), gb(3);
    // Each buffer has a single bad element among 1800, and the pass must report it from a team of
    // two.
    for (int k = 0; k < 3; ++k) {
        PseudoResult result{0.0, GW.data(), gb.data()};
        const PseudoData data{held[k], allStorages[k], s.rows, s.n, nullptr};
        EXPECT_EQ(pseudoObjective(data, {s.W.data(), s.b.data()}, result, {2, nullptr}), CallOutcome::statesNotInCoding)
            << k;
    }
}

TEST(PseudoLikelihood, StopsWhenItsControlSaysSo)
{
    const Sample s = drawSample(5000, 8, 0.5, false, 9);
    HeldStates held;
    const PseudoData data = dataOf(s, StateStorage::doublePlusMinus, held);
    std::vector<double> GW(64), gb(8);
    PseudoResult result{0.0, GW.data(), gb.data()};
    CallControl control;
    // Asked for before the pass begins, so the result does not depend on how fast it runs.
    control.requestStop();
    EXPECT_EQ(pseudoObjective(data, {s.W.data(), s.b.data()}, result, {2, &control}), CallOutcome::stopped);
}

TEST(PseudoLikelihood, NoRowsGiveZero)
{
    const std::vector<double> W(4, 0.0), b(2, 1.0);
    // The outputs start at 7 so that the zeros checked below must have been written by the call.
    // With no rows the total weight is zero, and dividing by it would give NaN.
    std::vector<double> GW(4, 7.0), gb(2, 7.0);
    PseudoResult result{7.0, GW.data(), gb.data()};
    const PseudoData data{nullptr, StateStorage::int8PlusMinus, 0, 2, nullptr};
    EXPECT_EQ(pseudoObjective(data, {W.data(), b.data()}, result, {1, nullptr}), CallOutcome::done);
    EXPECT_EQ(result.value, 0.0);
    EXPECT_EQ(largestDifference(GW, std::vector<double>(4, 0.0)), 0.0);
    EXPECT_EQ(largestDifference(gb, std::vector<double>(2, 0.0)), 0.0);
}

}  // namespace

namespace {

// Every target's elementwise kernel gives the portable kernel's bits, on
// fields from the corners of double arithmetic and counts short of, equal
// to and beyond a vector.
TEST(PseudoTermKernels, EveryTargetGivesThePortableBits)
{
    const PseudoTermKernels* portable = pseudoTermsFor(SimdTarget::portable);
    ASSERT_NE(portable, nullptr);
    specialvalues::Rng rng(17);
    for (SimdTarget target : allSimdTargets) {
        const PseudoTermKernels* kernels = pseudoTermsFor(target);
        // A target with no kernels here is passed over, while the portable one must exist because
        // it sets the expected bits.
        if (!kernels)
            continue;
        for (std::size_t count : {1, 3, 4, 7, 64}) {
            std::vector<double> x(count), h(count), w(count), terms(count, 0.5);
            for (std::size_t i = 0; i < count; ++i) {
                x[i] = i % 2 ? 1.0 : -1.0;
                w[i] = specialvalues::unit(rng);
                // The kind of field cycles with the index: large, tiny or signed zero, then
                // moderate. A count of 3 is the smallest that meets all of them; a count of 1 sees
                // only the first.
                const double field = i % 3 == 0   ? specialvalues::nearSevenHundred(rng)
                                     : i % 3 == 1 ? specialvalues::tinyOrSignedZero(rng)
                                                  : 40.0 * (specialvalues::unit(rng) - 0.5);
                h[i] = specialvalues::nanOrInfinityAtRate(field, 0.2, rng);
            }
            // The kernels write their results over their inputs, so every call gets its own
            // copies. h itself stays as drawn, because the curvature calls below need the fields
            // and not the residuals that replace them.
            std::vector<double> hp = h, tp = terms, hk = h, tk = terms, dp = x, dk = x;
            std::vector<double> hw = h, tw = terms, sech2(count), ones(count, 1.0);
            portable->residuals(x.data(), hp.data(), w.data(), tp.data(), nullptr, count);
            kernels->residuals(x.data(), hk.data(), w.data(), tk.data(), nullptr, count);
            // The same call with a place for the weights; its h and terms are later compared with
            // those of the call that passed null.
            kernels->residuals(x.data(), hw.data(), w.data(), tw.data(), sech2.data(), count);
            portable->curvature(h.data(), dp.data(), w.data(), count);
            kernels->curvature(h.data(), dk.data(), w.data(), count);
            kernels->curvature(h.data(), ones.data(), w.data(), count);
            EXPECT_EQ(doublebits::firstDifferentElement("h", hk, hp), "") << simdTargetName(target);
            EXPECT_EQ(doublebits::firstDifferentElement("terms", tk, tp), "") << simdTargetName(target);
            EXPECT_EQ(doublebits::firstDifferentElement("d", dk, dp), "") << simdTargetName(target);
            // The weights the residuals give on the way are the curvature
            // kernel's of a direction of ones, and change nothing else.
            EXPECT_EQ(doublebits::firstDifferentElement("sech2", sech2, ones), "") << simdTargetName(target);
            EXPECT_EQ(doublebits::firstDifferentElement("h with weights", hw, hk), "") << simdTargetName(target);
            EXPECT_EQ(doublebits::firstDifferentElement("terms with weights", tw, tk), "") << simdTargetName(target);
        }
    }
}

}  // namespace
