// The three-way split.  For one product with outer groups X (cut into
// slabs of rows) and Y and middle group M, a state is (x, m, y) and
//
//   Z = sum_{x,y} exp(F(x,y)) * sum_m exp(G(x,m)) * exp(H(m,y)),
//
// G holding the terms of X, of M and of X-M, H those of M-Y, F those of Y
// and of X-Y.  With g_x = max_m G(x,m) and h_y = max_m H(m,y) the middle
// sum is exp(g_x + h_y) * P(x,y), P = exp(G - g) * exp(H - h) one BLAS
// product of entries in [0, 1].
//
// Range.  With strong couplings the maxima g_x and h_y can come from
// different m, so P(x,y) underflows exactly where the states that dominate
// Z are.  Every computed factor is its exact value within one rounding
// plus, once it falls below the normal range, an absolute error of at most
// 2^-1073; a product of two adds at most 2^-1074 more.  So P(x,y) is
// within a relative 2^|M| eps-level rounding of the sum of its terms plus
// an absolute delta = 2^(|M| - 1070).  An entry is summed again in the log
// domain over m ("rescued") when both
//   - P(x,y) < 2^60 delta: the absolute error may exceed 2^-60 of it, and
//   - exp(F + g_x + h_y) * delta >= 1e-17 * exp(E_ref) / 2^(|X|+|Y|): its
//     error could matter next to Z, because exp(E_ref) <= Z (E_ref is the
//     score of a state found by a greedy search, see below).
// The entries left as they are then err by at most 1e-17 Z in total, and
// the rest by rounding (the BLAS's additions of at most 2^|M| positive
// terms).  Strong couplings concentrate Z on few states, so few entries
// pass both tests; weak couplings never lose range.
//
// Precision.  Scores are taken relative to a reference state r (the best
// of a few greedy ascents) in the gauge t_j = r_j s_j and the basis
// u_j = (1 - t_j)/2 in {0, 1}:
//   E(s) = E(r) + sum_j h_j u_j + sum_{j<k} Q_jk u_j u_k,
// so the states near r, which carry Z when couplings are strong, have
// scores summed from few nonzero terms, exact to a few roundings of their
// own size, not of the size of E.  E(r) only adds to logZ.
//
// Moments.  A product's weights w(x,y) give every moment of spins in X and
// Y: within X from the row sums, within Y from the column sums, X-Y from
// T_X' * w * T_Y (one more BLAS product per slab, T the +-1 spins).  The
// middle group rotates over three products so that each pair of spins lies
// in the outer groups of one of them.
#include "split_partition.h"

#include "blas_gemm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace ising {

namespace {

constexpr double ln2 = 0.693147180559945309417;
constexpr double negativeInfinity = -std::numeric_limits<double>::infinity();

// Scratch bytes held by the slabs of one product at most, besides its
// M-Y factor, and the multiply-adds of one slab's product at most (a slab
// is the unit of interruption).
constexpr std::size_t slabBudgetBytes = std::size_t{512} << 20;
constexpr double slabMultiplyAdds = 137438953472.0;  // 2^37
// Groups larger than this would need more than 2^40 doubles.
constexpr int largestFactorBits = 40;

struct Group {
    int first = 0;
    int size = 0;
    std::size_t states() const { return std::size_t{1} << size; }
};

// 1 where spin i of the group is flipped from the reference in state a.
inline bool flipped(std::size_t a, int size, int i)
{
    return ((a >> (size - 1 - i)) & 1u) != 0;
}

// An uninitialised array of doubles, or none when it cannot be had.
class Doubles {
public:
    bool allocate(std::size_t count)
    {
        data_.reset(new (std::nothrow) double[count > 0 ? count : 1]);
        return data_ != nullptr;
    }
    double* get() const { return data_.get(); }
    double& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<double[]> data_;
};

// The model in the gauge of the reference state, every coefficient split
// into a high part on a grid of 2^-e and a low part below it.  e is chosen
// so that every sum of high parts the computation forms (a score or the
// difference of two) is a multiple of 2^-e below 2^53 * 2^-e: such sums
// are exact in any order, the BLAS's included.  The low parts are below
// 2^-e each, so their sums round at that size, far below the scores'.
// Scores stay exact to a rounding of their own size wherever they cancel.
struct GaugedModel {
    int n = 0;
    std::vector<int> reference;   // r_j, +-1
    double referenceScore = 0.0;  // E(r), the diagonal's constant included
    std::vector<double> hHigh, hLow;
    std::vector<double> QHigh, QLow;  // n x n, zero diagonal
    std::size_t at(int j, int k) const
    {
        return static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    }
};

// c = high + low with high a multiple of 2^-e (of the same sign), exactly.
struct Parts {
    double high, low;
};
Parts splitOnGrid(double c, int e)
{
    if (!std::isfinite(c))
        return {c, 0.0};
    const double high = std::ldexp(std::nearbyint(std::ldexp(c, e)), -e);
    return {high, c - high};
}

// Pair couplings K(j,k) = (W(j,k) + W(k,j)) / 2: the score sees only them.
std::vector<double> pairCouplings(const IsingModel& model)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    std::vector<double> K(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            if (j != k)
                K[j + k * n] = 0.5 * (model.W[j + k * n] + model.W[k + j * n]);
    return K;
}

double pairScore(const std::vector<double>& K, const double* b, const std::vector<int>& s)
{
    const std::size_t n = s.size();
    double e = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        double coupled = 0.0;
        for (std::size_t k = j + 1; k < n; ++k)
            coupled += K[j + k * n] * s[k];
        e += s[j] * (b[j] + coupled);
    }
    return e;
}

// Single flips that raise the score until none does.
void climb(const std::vector<double>& K, const double* b, std::vector<int>& s)
{
    const std::size_t n = s.size();
    for (std::size_t sweeps = 0; sweeps < 64 * n + 64; ++sweeps) {
        double bestGain = 0.0;
        std::size_t best = n;
        for (std::size_t j = 0; j < n; ++j) {
            double field = b[j];
            for (std::size_t k = 0; k < n; ++k)
                field += K[j + k * n] * s[k];
            const double gain = -2.0 * s[j] * field;
            if (gain > bestGain) {
                bestGain = gain;
                best = j;
            }
        }
        if (best == n)
            return;
        s[best] = -s[best];
    }
}

// The best state of greedy ascents from the fields' signs, all -1, all +1
// and a few fixed pseudo-random starts.  Any state will do for exactness;
// a good one keeps scores small and rescues few.
std::vector<int> referenceState(const std::vector<double>& K, const double* b, int n)
{
    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<int> best(count, 1);
    double bestScore = negativeInfinity;
    std::uint64_t lcg = 0x9e3779b97f4a7c15ull;
    for (int start = 0; start < 11; ++start) {
        std::vector<int> s(count);
        for (std::size_t j = 0; j < count; ++j) {
            if (start == 0)
                s[j] = b[j] < 0 ? -1 : 1;
            else if (start <= 2)
                s[j] = start == 1 ? -1 : 1;
            else {
                lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
                s[j] = (lcg >> 63) != 0 ? 1 : -1;
            }
        }
        climb(K, b, s);
        const double score = pairScore(K, b, s);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

GaugedModel gaugeModel(const IsingModel& model)
{
    GaugedModel g;
    g.n = model.n;
    const std::size_t n = static_cast<std::size_t>(model.n);
    const std::vector<double> K = pairCouplings(model);
    g.reference = referenceState(K, model.b, model.n);
    double diagonal = 0.0;
    for (std::size_t j = 0; j < n; ++j)
        diagonal += model.W[j + j * n];
    g.referenceScore = pairScore(K, model.b, g.reference) + 0.5 * diagonal;

    // A bound on every sum of high parts: the sum of all |h_j| and |Q_jk|,
    // with room to spare; the grid leaves it below 2^50.
    double bound = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        bound += 4.0 * std::fabs(model.b[j]);
        for (std::size_t k = 0; k < n; ++k)
            if (j != k)
                bound += 8.0 * std::fabs(model.W[j + k * n]);
    }
    int e = 0;
    if (std::isfinite(bound) && bound > 0) {
        int exponent = 0;
        std::frexp(bound, &exponent);
        e = std::min(50 - exponent, 900);
    }
    g.hHigh.assign(n, 0.0);
    g.hLow.assign(n, 0.0);
    g.QHigh.assign(n * n, 0.0);
    g.QLow.assign(n * n, 0.0);
    std::vector<double> KHigh(n * n, 0.0), KLow(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            if (j != k) {
                const Parts jk = splitOnGrid(0.5 * model.W[j + k * n], e);
                const Parts kj = splitOnGrid(0.5 * model.W[k + j * n], e);
                const double sign = g.reference[j] * g.reference[k];
                KHigh[j + k * n] = sign * (jk.high + kj.high);
                KLow[j + k * n] = sign * (jk.low + kj.low);
            }
    for (std::size_t j = 0; j < n; ++j) {
        const Parts bj = splitOnGrid(model.b[j] * g.reference[j], e);
        double high = -2.0 * bj.high, low = -2.0 * bj.low;
        for (std::size_t k = 0; k < n; ++k) {
            high -= 2.0 * KHigh[j + k * n];
            low -= 2.0 * KLow[j + k * n];
            g.QHigh[j + k * n] = 4.0 * KHigh[j + k * n];
            g.QLow[j + k * n] = 4.0 * KLow[j + k * n];
        }
        g.hHigh[j] = high;
        g.hLow[j] = low;
    }
    return g;
}

// Flip indicators u (0/1) and gauged spins t = 1 - 2u of a group:
// states x size, column-major.
void fillGroupSpins(const Group& g, double* flips, double* spins)
{
    const std::size_t R = g.states();
    for (int i = 0; i < g.size; ++i)
        for (std::size_t a = 0; a < R; ++a) {
            const bool f = flipped(a, g.size, i);
            flips[a + static_cast<std::size_t>(i) * R] = f ? 1.0 : 0.0;
            spins[a + static_cast<std::size_t>(i) * R] = f ? -1.0 : 1.0;
        }
}

// The relative score of a group alone in each of its states, in parts.
void fillGroupScores(const GaugedModel& m, const Group& g, double* high, double* low)
{
    for (std::size_t a = 0; a < g.states(); ++a) {
        double eh = 0.0, el = 0.0;
        for (int i = 0; i < g.size; ++i) {
            if (!flipped(a, g.size, i))
                continue;
            const int j = g.first + i;
            eh += m.hHigh[static_cast<std::size_t>(j)];
            el += m.hLow[static_cast<std::size_t>(j)];
            for (int i2 = i + 1; i2 < g.size; ++i2)
                if (flipped(a, g.size, i2)) {
                    eh += m.QHigh[m.at(j, g.first + i2)];
                    el += m.QLow[m.at(j, g.first + i2)];
                }
        }
        high[a] = eh;
        low[a] = el;
    }
}

// U(a,k) = sum_i u_i(a) Q(x_i, y_k), in parts: states of x by |y|,
// column-major.  Its product with y's flips is the x-y score.
void fillCrossFactor(const GaugedModel& m, const Group& x, const Group& y, double* high, double* low)
{
    const std::size_t R = x.states();
    for (int k = 0; k < y.size; ++k)
        for (std::size_t a = 0; a < R; ++a) {
            double sh = 0.0, sl = 0.0;
            for (int i = 0; i < x.size; ++i)
                if (flipped(a, x.size, i)) {
                    sh += m.QHigh[m.at(x.first + i, y.first + k)];
                    sl += m.QLow[m.at(x.first + i, y.first + k)];
                }
            high[a + static_cast<std::size_t>(k) * R] = sh;
            low[a + static_cast<std::size_t>(k) * R] = sl;
        }
}

// The sum of per-spin values v[k] (a cross factor's row, in high and low
// parts) over the flipped spins of every state of a group, from two
// tables over half the spins each: state = (upper half, lower half).
// Sums of high parts are exact in any order, so the tables give the bits
// of any other summation there; the low parts round at their own tiny size.
class HalfSums {
public:
    explicit HalfSums(int size) : size_(size), lowBits_(size / 2) {}
    std::size_t scratchDoubles() const
    {
        return 2 * ((std::size_t{1} << (size_ - lowBits_)) + (std::size_t{1} << lowBits_));
    }

    // v: size values at stride `stride`, high parts and low parts.
    void build(const double* high, const double* low, std::size_t stride, double* scratch)
    {
        const std::size_t upperCount = std::size_t{1} << (size_ - lowBits_);
        const std::size_t lowerCount = std::size_t{1} << lowBits_;
        upperHigh_ = scratch;
        upperLow_ = upperHigh_ + upperCount;
        lowerHigh_ = upperLow_ + upperCount;
        lowerLow_ = lowerHigh_ + lowerCount;
        fill(high, low, stride, 0, size_ - lowBits_, upperHigh_, upperLow_);
        fill(high, low, stride, size_ - lowBits_, lowBits_, lowerHigh_, lowerLow_);
        mask_ = lowerCount - 1;
    }
    double high(std::size_t state) const { return upperHigh_[state >> lowBits_] + lowerHigh_[state & mask_]; }
    double low(std::size_t state) const { return upperLow_[state >> lowBits_] + lowerLow_[state & mask_]; }

private:
    // Spin first + i is bit (bits - 1 - i) of the half's index.
    static void fill(const double* high, const double* low, std::size_t stride, int first, int bits,
                     double* tableHigh, double* tableLow)
    {
        for (std::size_t index = 0; index < (std::size_t{1} << bits); ++index) {
            double h = 0.0, l = 0.0;
            for (int i = 0; i < bits; ++i)
                if (flipped(index, bits, i)) {
                    h += high[static_cast<std::size_t>(first + i) * stride];
                    l += low[static_cast<std::size_t>(first + i) * stride];
                }
            tableHigh[index] = h;
            tableLow[index] = l;
        }
    }

    int size_, lowBits_;
    std::size_t mask_ = 0;
    double *upperHigh_ = nullptr, *upperLow_ = nullptr, *lowerHigh_ = nullptr, *lowerLow_ = nullptr;
};

// One column of a factor: `count` scores in high and low parts (the low
// parts in `low`, scratch), shifted by the entry of the largest sum, taken
// out as its two parts, and exponentiated in place of the high parts:
// exp((high - its high) + (low - its low)).  The first difference is
// exact, so the exponent is exact to one rounding of its own size.
void shiftAndExponentiate(double* high, const double* low, std::size_t count, double& topHigh, double& topLow)
{
    std::size_t best = 0;
    double bestSum = high[0] + low[0];
    for (std::size_t i = 1; i < count; ++i)
        if (high[i] + low[i] > bestSum) {
            bestSum = high[i] + low[i];
            best = i;
        }
    topHigh = high[best];
    topLow = low[best];
    for (std::size_t i = 0; i < count; ++i)
        high[i] = std::exp((high[i] - topHigh) + (low[i] - topLow));
}

// Sums with a common shift: the true values are exp(shift) times these.
struct ShiftedSums {
    double shift = negativeInfinity;
    double mass = 0.0;
    std::vector<double> first;   // sum w t_j
    std::vector<double> second;  // sum w t_j t_k, j < k at [j + k n]
};

// Splits `count` items over a team; each worker gets a contiguous range,
// and every item is computed the same way whichever worker does it.
template <class Body>
void forRanges(std::size_t count, double costPerItem, int threads, CallControl& control, const Body& body)
{
    const int workers = workersFor(static_cast<double>(count) * costPerItem, 2.0e5, threads);
    runTeam(workers, control, [&](int worker, int team) {
        const std::size_t begin = count * static_cast<std::size_t>(worker) / static_cast<std::size_t>(team);
        const std::size_t end = count * static_cast<std::size_t>(worker + 1) / static_cast<std::size_t>(team);
        body(worker, begin, end);
    });
}

struct ProductShape {
    Group x, m, y;
};

// Doubles a slab holds per row of X: the X-M factor, the product, T_Y' w
// and five row values.
std::size_t slabDoublesPerRow(const ProductShape& shape)
{
    return shape.m.states() + shape.y.states() + static_cast<std::size_t>(shape.y.size) + 5;
}

// Rows of X per slab: as asked, or as many as the slab budget holds, and
// no more than make one slab's product about 2^37 multiply-adds
// (about half a second at this machine's BLAS speed: the wait for Ctrl-C).
std::size_t slabRowsFor(const ProductShape& shape, std::size_t asked)
{
    if (asked > 0)
        return asked;
    const std::size_t M = shape.m.states(), C = shape.y.states();
    const std::size_t perRow = sizeof(double) * slabDoublesPerRow(shape);
    std::size_t rows = std::max<std::size_t>(1, slabBudgetBytes / perRow);
    const double byWork = slabMultiplyAdds / (static_cast<double>(M) * static_cast<double>(C));
    if (byWork < static_cast<double>(rows))
        rows = std::max<std::size_t>(1, static_cast<std::size_t>(byWork));
    return rows;
}

class ProductRun {
public:
    ProductRun(const GaugedModel& model, const ProductShape& shape, const SplitOptions& options,
               CallControl& control, bool moments)
        : model_(model), x_(shape.x), m_(shape.m), y_(shape.y), options_(options),
          control_(control), moments_(moments)
    {
    }

    SplitStatus run(ShiftedSums& sums, std::int64_t& rescued);

private:
    bool allocate(std::size_t slabRows);
    void fillMiddleOuterFactor();
    void processSlab(std::size_t a0, std::size_t rows, ShiftedSums& slab);
    Parts rescue(std::size_t a, std::size_t c, double* scratch) const;
    void addColumnMoments(ShiftedSums& sums) const;

    const GaugedModel& model_;
    Group x_, m_, y_;
    const SplitOptions& options_;
    CallControl& control_;
    bool moments_;

    std::size_t R_ = 0, M_ = 0, C_ = 0, workerDoubles_ = 0;
    Doubles flipsX_, spinsX_, flipsM_, spinsM_, flipsY_, spinsY_;
    // Scores and cross factors in high and low parts (see GaugedModel).
    Doubles scoreXh_, scoreXl_, scoreMh_, scoreMl_, scoreYh_, scoreYl_;
    Doubles crossXMh_, crossXMl_, crossXYh_, crossXYl_, crossYMh_, crossYMl_;
    Doubles H_, hTopH_, hTopL_;         // the M-Y factor and its column maxima
    Doubles G_, gTopH_, gTopL_;         // the X-M factor of a slab, by row of X
    Doubles P_, tTop_, Q_;              // the product, its row maxima, T_Y' w
    Doubles columnMass_, slabColumns_, rowMass_, rowScale_;
    Doubles workerScratch_;             // per worker: low parts, half-sum tables, rescue
    double* scratchOf(int worker) const { return workerScratch_.get() + static_cast<std::size_t>(worker) * workerDoubles_; }
    std::vector<std::int64_t> rescuedBy_;
    double rescueFloor_ = 0.0, lostRange_ = 0.0;
};


bool ProductRun::allocate(std::size_t slabRows)
{
    const std::size_t team = static_cast<std::size_t>(std::max(options_.threads, 1));
    const std::size_t mx = static_cast<std::size_t>(m_.size), yx = static_cast<std::size_t>(y_.size);
    const std::size_t xs = static_cast<std::size_t>(x_.size);
    // Low parts of a column (or rescue's two columns) and three tables.
    workerDoubles_ = 2 * M_ + HalfSums(m_.size).scratchDoubles() + HalfSums(y_.size).scratchDoubles() +
                     HalfSums(m_.size).scratchDoubles();
    try {
        rescuedBy_.assign(team, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return flipsX_.allocate(R_ * xs) && spinsX_.allocate(R_ * xs) && flipsM_.allocate(M_ * mx) &&
           spinsM_.allocate(M_ * mx) && flipsY_.allocate(C_ * yx) && spinsY_.allocate(C_ * yx) &&
           scoreXh_.allocate(R_) && scoreXl_.allocate(R_) && scoreMh_.allocate(M_) && scoreMl_.allocate(M_) &&
           scoreYh_.allocate(C_) && scoreYl_.allocate(C_) && crossXMh_.allocate(R_ * mx) &&
           crossXMl_.allocate(R_ * mx) && crossXYh_.allocate(R_ * yx) && crossXYl_.allocate(R_ * yx) &&
           crossYMh_.allocate(C_ * mx) && crossYMl_.allocate(C_ * mx) && H_.allocate(M_ * C_) &&
           hTopH_.allocate(C_) && hTopL_.allocate(C_) && G_.allocate(M_ * slabRows) &&
           gTopH_.allocate(slabRows) && gTopL_.allocate(slabRows) && P_.allocate(C_ * slabRows) &&
           tTop_.allocate(slabRows) && Q_.allocate(yx * slabRows) && columnMass_.allocate(C_) &&
           slabColumns_.allocate(C_) && rowMass_.allocate(slabRows) && rowScale_.allocate(slabRows) &&
           workerScratch_.allocate(workerDoubles_ * team);
}

// H(m,y) = the m-y score, shifted by its column maxima and exponentiated.
void ProductRun::fillMiddleOuterFactor()
{
    forRanges(C_, static_cast<double>(M_) * 20.0, options_.threads, control_,
              [&](int worker, std::size_t begin, std::size_t end) {
                  double* low = scratchOf(worker);
                  HalfSums sums(m_.size);
                  for (std::size_t c = begin; c < end; ++c) {
                      sums.build(crossYMh_.get() + c, crossYMl_.get() + c, C_, low + 2 * M_);
                      double* column = H_.get() + c * M_;
                      for (std::size_t b = 0; b < M_; ++b) {
                          column[b] = sums.high(b);
                          low[b] = sums.low(b);
                      }
                      shiftAndExponentiate(column, low, M_, hTopH_[c], hTopL_[c]);
                  }
              });
}

// log sum_m exp(F + G + H) of one entry, from the scores themselves:
// high parts summed exactly, low parts beside them.
Parts ProductRun::rescue(std::size_t a, std::size_t c, double* scratch) const
{
    const std::size_t mx = static_cast<std::size_t>(m_.size);
    double* high = scratch;
    double* low = scratch + M_;
    std::size_t best = 0;
    for (std::size_t b = 0; b < M_; ++b) {
        double xh = 0.0, xl = 0.0, yh = 0.0, yl = 0.0;
        for (std::size_t k = 0; k < mx; ++k) {
            const double f = flipsM_[b + k * M_];
            xh += crossXMh_[a + k * R_] * f;
            xl += crossXMl_[a + k * R_] * f;
            yh += crossYMh_[c + k * C_] * f;
            yl += crossYMl_[c + k * C_] * f;
        }
        high[b] = ((scoreXh_[a] + scoreMh_[b]) + xh) + yh;
        low[b] = ((scoreXl_[a] + scoreMl_[b]) + xl) + yl;
        if (high[b] + low[b] > high[best] + low[best])
            best = b;
    }
    double sum = 0.0;
    for (std::size_t b = 0; b < M_; ++b)
        sum += std::exp((high[b] - high[best]) + (low[b] - low[best]));
    return {high[best], low[best] + std::log(sum)};
}

void ProductRun::processSlab(std::size_t a0, std::size_t rows, ShiftedSums& slab)
{
    const std::size_t yx = static_cast<std::size_t>(y_.size);
    const std::size_t xs = static_cast<std::size_t>(x_.size);
    const int threads = options_.threads;

    // G' (m by slab rows) = x score + m score + x-m score in parts, then
    // shifted by its column maxima and exponentiated.
    forRanges(rows, static_cast<double>(M_) * 20.0, threads, control_, [&](int worker, std::size_t begin, std::size_t end) {
        double* low = scratchOf(worker);
        HalfSums sums(m_.size);
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t a = a0 + r;
            sums.build(crossXMh_.get() + a, crossXMl_.get() + a, R_, low + 2 * M_);
            double* column = G_.get() + r * M_;
            for (std::size_t b = 0; b < M_; ++b) {
                column[b] = (scoreXh_[a] + scoreMh_[b]) + sums.high(b);
                low[b] = (scoreXl_[a] + scoreMl_[b]) + sums.low(b);
            }
            shiftAndExponentiate(column, low, M_, gTopH_[r], gTopL_[r]);
        }
    });

    // The product P' (y by slab rows).
    gemm('T', 'N', C_, rows, M_, H_.get(), M_, G_.get(), M_, 0.0, P_.get(), C_);

    // Each entry's log weight: the y and x-y scores (F), the shifts and the
    // product, exact high parts first and then the small rest; rescued
    // where it lost range.  Then the weights under the row's largest, and
    // their row sums; rowScale_ brings each row to the slab's largest.
    forRanges(rows, static_cast<double>(C_) * 40.0, threads, control_, [&](int worker, std::size_t begin, std::size_t end) {
        double* scratch = scratchOf(worker);
        HalfSums sums(y_.size);
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t a = a0 + r;
            sums.build(crossXYh_.get() + a, crossXYl_.get() + a, R_, scratch + 2 * M_);
            double* column = P_.get() + r * C_;
            for (std::size_t c = 0; c < C_; ++c) {
                const double yh = scoreYh_[c] + sums.high(c), yl = scoreYl_[c] + sums.low(c);
                const double high = (yh + gTopH_[r]) + hTopH_[c];
                const double low = (yl + gTopL_[r]) + hTopL_[c];
                const double p = column[c];
                if (p < lostRange_ && high + low >= rescueFloor_) {
                    const Parts middle = rescue(a, c, scratch);
                    column[c] = (yh + middle.high) + (yl + middle.low);
                    ++rescuedBy_[static_cast<std::size_t>(worker)];
                } else {
                    column[c] = high + (low + std::log(p));
                }
            }
            const double top = *std::max_element(column, column + C_);
            double sum = 0.0;
            for (std::size_t c = 0; c < C_; ++c) {
                column[c] = std::exp(column[c] - top);
                sum += column[c];
            }
            tTop_[r] = top;
            rowMass_[r] = sum;
        }
    });
    const double shift = *std::max_element(tTop_.get(), tTop_.get() + rows);
    slab.shift = shift;
    slab.mass = 0.0;
    for (std::size_t r = 0; r < rows; ++r) {
        rowScale_[r] = tTop_[r] == negativeInfinity ? 0.0 : std::exp(tTop_[r] - shift);
        rowMass_[r] *= rowScale_[r];
        slab.mass += rowMass_[r];
    }
    if (!moments_)
        return;

    // Column sums, row by row in order within each column.
    forRanges(C_, static_cast<double>(rows), threads, control_, [&](int, std::size_t begin, std::size_t end) {
        std::fill(slabColumns_.get() + begin, slabColumns_.get() + end, 0.0);
        for (std::size_t r = 0; r < rows; ++r) {
            const double* column = P_.get() + r * C_;
            const double scale = rowScale_[r];
            for (std::size_t c = begin; c < end; ++c)
                slabColumns_[c] += column[c] * scale;
        }
    });
    // X singles and pairs from the row sums; X-Y pairs from T_Y' w T_X.
    gemm('T', 'N', yx, rows, C_, spinsY_.get(), C_, P_.get(), C_, 0.0, Q_.get(), yx > 0 ? yx : 1);
    const std::size_t n = static_cast<std::size_t>(model_.n);
    for (std::size_t i = 0; i < xs; ++i) {
        const std::size_t j = static_cast<std::size_t>(x_.first) + i;
        const double* ti = spinsX_.get() + i * R_ + a0;
        double s1 = 0.0;
        for (std::size_t r = 0; r < rows; ++r)
            s1 += ti[r] * rowMass_[r];
        slab.first[j] = s1;
        for (std::size_t i2 = i + 1; i2 < xs; ++i2) {
            const double* tk = spinsX_.get() + i2 * R_ + a0;
            double s2 = 0.0;
            for (std::size_t r = 0; r < rows; ++r)
                s2 += ti[r] * tk[r] * rowMass_[r];
            slab.second[j + (static_cast<std::size_t>(x_.first) + i2) * n] = s2;
        }
        for (std::size_t k = 0; k < yx; ++k) {
            double s2 = 0.0;
            for (std::size_t r = 0; r < rows; ++r)
                s2 += ti[r] * (Q_[k + r * yx] * rowScale_[r]);
            const std::size_t l = static_cast<std::size_t>(y_.first) + k;
            slab.second[std::min(j, l) + std::max(j, l) * n] = s2;
        }
    }
}

// Y singles and pairs from the column sums of the whole product.
void ProductRun::addColumnMoments(ShiftedSums& sums) const
{
    const std::size_t n = static_cast<std::size_t>(model_.n);
    const std::size_t yx = static_cast<std::size_t>(y_.size);
    for (std::size_t k = 0; k < yx; ++k) {
        const std::size_t j = static_cast<std::size_t>(y_.first) + k;
        const double* tk = spinsY_.get() + k * C_;
        double s1 = 0.0;
        for (std::size_t c = 0; c < C_; ++c)
            s1 += tk[c] * columnMass_[c];
        sums.first[j] = s1;
        for (std::size_t k2 = k + 1; k2 < yx; ++k2) {
            const double* tl = spinsY_.get() + k2 * C_;
            double s2 = 0.0;
            for (std::size_t c = 0; c < C_; ++c)
                s2 += tk[c] * tl[c] * columnMass_[c];
            sums.second[j + (static_cast<std::size_t>(y_.first) + k2) * n] = s2;
        }
    }
}

// Adds `part` (with its own shift) into `sums`, rescaling whichever has the
// smaller shift; `columns`/`partColumns` are the column sums that travel
// with them.
void addShifted(ShiftedSums& sums, double* columns, const ShiftedSums& part, const double* partColumns,
                std::size_t columnCount, bool moments)
{
    if (part.shift == negativeInfinity)
        return;
    double keep = 1.0, take = 1.0;
    if (part.shift > sums.shift) {
        keep = sums.shift == negativeInfinity ? 0.0 : std::exp(sums.shift - part.shift);
        sums.shift = part.shift;
    } else {
        take = std::exp(part.shift - sums.shift);
    }
    sums.mass = sums.mass * keep + part.mass * take;
    if (!moments)
        return;
    for (std::size_t i = 0; i < sums.first.size(); ++i)
        sums.first[i] = sums.first[i] * keep + part.first[i] * take;
    for (std::size_t i = 0; i < sums.second.size(); ++i)
        sums.second[i] = sums.second[i] * keep + part.second[i] * take;
    for (std::size_t c = 0; c < columnCount; ++c)
        columns[c] = columns[c] * keep + partColumns[c] * take;
}

SplitStatus ProductRun::run(ShiftedSums& sums, std::int64_t& rescued)
{
    R_ = x_.states();
    M_ = m_.states();
    C_ = y_.states();
    const std::size_t count = static_cast<std::size_t>(options_.slice.count);
    const std::size_t index = static_cast<std::size_t>(options_.slice.index);
    const std::size_t begin = (R_ / count) * index + std::min(index, R_ % count);
    const std::size_t end = begin + R_ / count + (index < R_ % count ? 1 : 0);
    std::size_t slabRows = slabRowsFor({x_, m_, y_}, options_.slabRows);
    slabRows = std::max<std::size_t>(1, std::min(slabRows, end - begin));
    if (!allocate(slabRows))
        return SplitStatus::outOfMemory;

    fillGroupSpins(x_, flipsX_.get(), spinsX_.get());
    fillGroupSpins(m_, flipsM_.get(), spinsM_.get());
    fillGroupSpins(y_, flipsY_.get(), spinsY_.get());
    fillGroupScores(model_, x_, scoreXh_.get(), scoreXl_.get());
    fillGroupScores(model_, m_, scoreMh_.get(), scoreMl_.get());
    fillGroupScores(model_, y_, scoreYh_.get(), scoreYl_.get());
    fillCrossFactor(model_, x_, m_, crossXMh_.get(), crossXMl_.get());
    fillCrossFactor(model_, x_, y_, crossXYh_.get(), crossXYl_.get());
    fillCrossFactor(model_, y_, m_, crossYMh_.get(), crossYMl_.get());
    const double logDelta = (m_.size - 1070) * ln2;
    lostRange_ = std::exp(logDelta + 60 * ln2);
    rescueFloor_ = std::log(1e-17) - (x_.size + y_.size) * ln2 - logDelta;
    if (control_.stopRequested())
        return SplitStatus::stopped;
    fillMiddleOuterFactor();

    const std::size_t n = static_cast<std::size_t>(model_.n);
    sums = ShiftedSums();
    ShiftedSums slab;
    try {
        if (moments_) {
            sums.first.assign(n, 0.0);
            sums.second.assign(n * n, 0.0);
            slab.first.assign(n, 0.0);
            slab.second.assign(n * n, 0.0);
        }
    } catch (const std::bad_alloc&) {
        return SplitStatus::outOfMemory;
    }
    std::fill(columnMass_.get(), columnMass_.get() + C_, 0.0);
    for (std::size_t a0 = begin; a0 < end; a0 += slabRows) {
        if (control_.stopRequested())
            return SplitStatus::stopped;
        const std::size_t rows = std::min(slabRows, end - a0);
        processSlab(a0, rows, slab);
        addShifted(sums, columnMass_.get(), slab, slabColumns_.get(), C_, moments_);
    }
    if (control_.stopRequested())
        return SplitStatus::stopped;
    if (moments_ && sums.shift != negativeInfinity)
        addColumnMoments(sums);
    for (std::int64_t r : rescuedBy_)
        rescued += r;
    return SplitStatus::ok;
}

std::vector<Group> groupsOf(const SplitGroups& groups)
{
    std::vector<Group> g(3);
    int first = 0;
    for (int i = 0; i < 3; ++i) {
        g[static_cast<std::size_t>(i)].first = first;
        g[static_cast<std::size_t>(i)].size = groups.size[i];
        first += groups.size[i];
    }
    return g;
}

// Product p's middle group: B, C, A.  The larger outer group is cut into
// slabs (the smaller one sizes the M-Y factor, which is held whole).
ProductShape productShape(const SplitGroups& groups, int p)
{
    static const int middle[3] = {1, 2, 0};
    const std::vector<Group> g = groupsOf(groups);
    const int mid = middle[p];
    int outer1 = (mid + 1) % 3, outer2 = (mid + 2) % 3;
    if (outer1 > outer2)
        std::swap(outer1, outer2);
    if (g[static_cast<std::size_t>(outer2)].size > g[static_cast<std::size_t>(outer1)].size)
        std::swap(outer1, outer2);
    return {g[static_cast<std::size_t>(outer1)], g[static_cast<std::size_t>(mid)], g[static_cast<std::size_t>(outer2)]};
}

int groupOf(const SplitGroups& groups, int j)
{
    if (j < groups.size[0])
        return 0;
    return j < groups.size[0] + groups.size[1] ? 1 : 2;
}

// The product whose outer groups are {g1, g2} (g1 == g2 allowed).
int productWithOuter(int g1, int g2)
{
    // Middle B (product 0) has outer A, C; middle C (1) A, B; middle A (2) B, C.
    if (g1 == g2)
        return g1 == 1 ? 1 : 0;
    const int mid = 3 - g1 - g2;
    return mid == 1 ? 0 : (mid == 2 ? 1 : 2);
}

}  // namespace

SplitGroups defaultSplitGroups(int n)
{
    const int q = n / 3, extra = n % 3;
    return {{q + (extra > 0 ? 1 : 0), q + (extra > 1 ? 1 : 0), q}};
}

int splitPairOwner(const SplitGroups& groups, int j, int k)
{
    return productWithOuter(groupOf(groups, j), groupOf(groups, k));
}

int splitSpinOwner(const SplitGroups& groups, int j)
{
    const int g = groupOf(groups, j);
    return productWithOuter(g, g);
}

std::size_t splitPeakBytes(const SplitGroups& groups, bool moments, std::size_t slabRows)
{
    std::size_t peak = 0;
    for (int p = 0; p < (moments ? splitProductsForMoments : splitProductsForLogZ); ++p) {
        const ProductShape s = productShape(groups, p);
        const std::size_t R = s.x.states(), M = s.m.states(), C = s.y.states();
        std::size_t rows = slabRowsFor(s, slabRows);
        rows = std::min(rows, R);
        const std::size_t mx = static_cast<std::size_t>(s.m.size), yx = static_cast<std::size_t>(s.y.size);
        const std::size_t xs = static_cast<std::size_t>(s.x.size);
        const std::size_t doubles = M * C + rows * slabDoublesPerRow(s) + R * (2 * xs + 2 * (mx + yx) + 2) +
                                    M * (2 * mx + 2 + 2 * 64) + C * (2 * yx + 2 * mx + 6);
        peak = std::max(peak, doubles * sizeof(double));
    }
    return peak;
}

SplitStatus splitPartition(const IsingModel& model, const SplitOptions& options, SplitResult& result)
{
    const bool moments = result.DW != nullptr && result.Db != nullptr;
    const std::size_t n = static_cast<std::size_t>(model.n);
    CallControl ownControl;
    CallControl& control = options.control ? *options.control : ownControl;
    result.rescued = 0;
    for (double& l : result.logMass)
        l = negativeInfinity;

    // Factors beyond 2^40 doubles cannot be had: say so before any work.
    const int products = moments ? splitProductsForMoments : splitProductsForLogZ;
    for (int p = 0; p < products; ++p) {
        const ProductShape shape = productShape(options.groups, p);
        if (shape.x.size > largestFactorBits || shape.m.size + shape.y.size > largestFactorBits ||
            shape.x.size + shape.m.size > largestFactorBits)
            return SplitStatus::outOfMemory;
    }
    GaugedModel gauged;
    try {
        gauged = gaugeModel(model);
    } catch (const std::bad_alloc&) {
        return SplitStatus::outOfMemory;
    }
    std::vector<ShiftedSums> sums(static_cast<std::size_t>(products));
    for (int p = 0; p < products; ++p) {
        ProductRun run(gauged, productShape(options.groups, p), options, control, moments);
        const SplitStatus status = run.run(sums[static_cast<std::size_t>(p)], result.rescued);
        if (status != SplitStatus::ok)
            return status;
        const ShiftedSums& s = sums[static_cast<std::size_t>(p)];
        if (s.shift != negativeInfinity)
            result.logMass[p] = gauged.referenceScore + s.shift + std::log(s.mass);
    }
    if (!moments)
        return SplitStatus::ok;

    // Means under each entry's owner, back in the model's own spins.
    for (std::size_t j = 0; j < n; ++j) {
        const ShiftedSums& s = sums[static_cast<std::size_t>(splitSpinOwner(options.groups, static_cast<int>(j)))];
        result.Db[j] = s.shift == negativeInfinity ? 0.0 : gauged.reference[j] * (s.first[j] / s.mass);
        result.DW[j + j * n] = 0.0;
        for (std::size_t k = j + 1; k < n; ++k) {
            const ShiftedSums& t =
                sums[static_cast<std::size_t>(splitPairOwner(options.groups, static_cast<int>(j), static_cast<int>(k)))];
            const double v = t.shift == negativeInfinity
                                 ? 0.0
                                 : 0.5 * (gauged.reference[j] * gauged.reference[k]) * (t.second[j + k * n] / t.mass);
            result.DW[j + k * n] = v;
            result.DW[k + j * n] = v;
        }
    }
    return SplitStatus::ok;
}

void splitModelFingerprint(const IsingModel& model, char text[17])
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const double* v, std::size_t count) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v);
        for (std::size_t i = 0; i < count * sizeof(double); ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    const std::size_t n = static_cast<std::size_t>(model.n);
    add(model.W, n * n);
    add(model.b, n);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
        text[i] = digits[(hash >> (60 - 4 * i)) & 15u];
    text[16] = '\0';
}

double mergeSplitSlices(const SplitGroups& groups, int n, const SplitResult* slices, std::size_t count,
                        double* DW, double* Db)
{
    const bool moments = DW != nullptr && Db != nullptr;
    const int products = moments ? splitProductsForMoments : splitProductsForLogZ;
    double top[3] = {negativeInfinity, negativeInfinity, negativeInfinity};
    double mass[3] = {0.0, 0.0, 0.0};
    for (int p = 0; p < products; ++p) {
        for (std::size_t i = 0; i < count; ++i)
            top[p] = std::max(top[p], slices[i].logMass[p]);
        for (std::size_t i = 0; i < count; ++i)
            mass[p] += std::exp(slices[i].logMass[p] - top[p]);
    }
    const double logZ = top[0] + std::log(mass[0]);
    if (!moments)
        return logZ;
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t j = 0; j < size; ++j)
        for (std::size_t k = 0; k < size; ++k) {
            const bool single = j == k;
            const int p = single ? splitSpinOwner(groups, static_cast<int>(j))
                                 : splitPairOwner(groups, static_cast<int>(j), static_cast<int>(k));
            double sum = 0.0, sumDb = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                const double w = std::exp(slices[i].logMass[p] - top[p]);
                sum += w * slices[i].DW[j + k * size];
                if (single)
                    sumDb += w * slices[i].Db[j];
            }
            DW[j + k * size] = sum / mass[p];
            if (single)
                Db[j] = sumDb / mass[p];
        }
    return logZ;
}

}  // namespace ising
