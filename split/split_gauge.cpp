// The gauge of the three-way split: a reference state r (the best of a few
// greedy ascents) and the model relative to it, t_j = r_j s_j and
// u_j = (1 - t_j)/2 in {0, 1}:
//   E(s) = E(r) + sum_j h_j u_j + sum_{j<k} Q_jk u_j u_k,
// so the states near r, which carry Z when couplings are strong, have
// scores summed from few nonzero terms, exact to a few roundings of their
// own size, not of the size of E.  E(r) only adds to logZ.
#include "split_gauge.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ising {
namespace split {

namespace {

// c = high + low with high a multiple of 2^-e (of the same sign), exactly.
ScoreParts splitOnGrid(double c, int e)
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

// The grid 2^-e: a bound on every sum of high parts (the sum of all |h_j|
// and |Q_jk|, with room to spare) stays below 2^50 on it.
int gridExponent(const IsingModel& model)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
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
    return e;
}

// h and Q of the gauged model in parts on the grid 2^-e.
void splitCoefficients(const IsingModel& model, int e, GaugedModel& g)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    g.hHigh.assign(n, 0.0);
    g.hLow.assign(n, 0.0);
    g.QHigh.assign(n * n, 0.0);
    g.QLow.assign(n * n, 0.0);
    std::vector<double> KHigh(n * n, 0.0), KLow(n * n, 0.0);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j)
            if (j != k) {
                const ScoreParts jk = splitOnGrid(0.5 * model.W[j + k * n], e);
                const ScoreParts kj = splitOnGrid(0.5 * model.W[k + j * n], e);
                const double sign = g.reference[j] * g.reference[k];
                KHigh[j + k * n] = sign * (jk.high + kj.high);
                KLow[j + k * n] = sign * (jk.low + kj.low);
            }
    for (std::size_t j = 0; j < n; ++j) {
        const ScoreParts bj = splitOnGrid(model.b[j] * g.reference[j], e);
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
}

}  // namespace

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
    splitCoefficients(model, gridExponent(model), g);
    return g;
}

// A score sums at most n + n(n-1)/2 low parts, and each low part h_j was
// itself summed from n + 1 terms: every addition rounds by at most 2^-53
// of a partial sum no larger than the sum of all |low parts|.  The bound
// takes the rounding of both scores of a difference, with room to spare.
double scoreErrorBound(const GaugedModel& gauged)
{
    const std::size_t n = static_cast<std::size_t>(gauged.n);
    double lowSize = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        lowSize += std::fabs(gauged.hLow[j]);
        for (std::size_t k = j + 1; k < n; ++k)
            lowSize += std::fabs(gauged.QLow[j + k * n]);
    }
    const double additions = static_cast<double>(n + n * (n - 1) / 2 + n + 1);
    return 4.0 * additions * std::ldexp(lowSize, -53);
}

bool finiteModel(const IsingModel& model)
{
    const std::size_t n = static_cast<std::size_t>(model.n);
    for (std::size_t i = 0; i < n * n; ++i)
        if (!std::isfinite(model.W[i]))
            return false;
    for (std::size_t j = 0; j < n; ++j)
        if (!std::isfinite(model.b[j]))
            return false;
    return true;
}

}  // namespace split

SplitRange splitRange(const IsingModel& model)
{
    const double infinity = std::numeric_limits<double>::infinity();
    if (!split::finiteModel(model))
        return {false, 0.0, infinity};
    const std::size_t n = static_cast<std::size_t>(model.n);
    double scale = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        scale += std::fabs(model.b[j]);
        for (std::size_t k = 0; k < n; ++k)
            if (j != k)
                scale += std::fabs(model.W[j + k * n]);
    }
    // The bound grows in proportion to the scale: a model of the same
    // proportions is kept up to the scale where it meets the tolerance.
    const double bound = split::scoreErrorBound(split::gaugeModel(model));
    return {true, scale, bound > 0.0 ? scale * (splitScoreTolerance / bound) : infinity};
}

}  // namespace ising
