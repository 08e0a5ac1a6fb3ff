// The moments <prod_{j in A} s_j> of every set A of up to four spins that a
// request needs: sets of three for the triplets, of one to four for the
// Fisher matrix (the covariance of the statistics s_j s_k and s_j, whose
// products are sets of up to four spins).  Within a block the high spins
// are fixed, so one Walsh-Hadamard transform of the block's weights over
// its low bits gives every set's sum at once, with the sign of its high
// spins.
#include "info_sink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ising {

namespace {

constexpr int largestSet = 4;

constexpr std::size_t binomial(std::size_t n, std::size_t k)
{
    if (n < k)
        return 0;
    std::size_t c = 1;
    for (std::size_t i = 0; i < k; ++i)
        c = c * (n - i) / (i + 1);
    return c;
}

// C(m, k) for every spin m of a model the enumeration takes and every set
// size: the Fisher matrix looks up the places of P^2 sets, and binomial()'s
// divisions were a quarter of its time at n = 12.
constexpr std::size_t tabledSpins = 64;
static_assert(infoLargestModel <= static_cast<std::int32_t>(tabledSpins), "every spin has its row");

struct BinomialTable {
    std::size_t c[tabledSpins][largestSet + 1];
    constexpr BinomialTable() : c{}
    {
        for (std::size_t m = 0; m < tabledSpins; ++m)
            for (std::size_t k = 0; k <= largestSet; ++k)
                c[m][k] = binomial(m, k);
    }
};
constexpr BinomialTable binomials{};

// The place of a set (sorted spins) among the sets of its size in
// colexicographic order, in which the pairs run (1,2), (1,3), (2,3), (1,4),
// ...: the column-major order of the upper triangle.
std::size_t colexRank(const std::int32_t* set, int size)
{
    std::size_t rank = 0;
    for (int i = 0; i < size; ++i)
        rank += binomials.c[static_cast<std::size_t>(set[i])][i + 1];
    return rank;
}

struct SpinSet {
    std::uint64_t highMask;  // over the block index
    std::uint32_t lowMask;   // over the low bits of a state's index
    bool odd;                // an odd number of spins
};

class SubsetMomentsSink final : public InfoSink {
public:
    SubsetMomentsSink(std::int32_t n, bool triplets, bool fisher)
        : n_(n), lowBits_(std::min<int>(n, infoBlockBits)), triplets_(triplets), fisher_(fisher)
    {
        for (int size = 1; size <= largestSet; ++size) {
            offset_[size] = sets_.size();
            if (fisher || (triplets && size == 3))
                addSetsOfSize(size);
        }
    }

    std::size_t sumsSize() const override { return sets_.size(); }
    std::size_t scratchSize() const override { return std::size_t{1} << lowBits_; }

    void addBlock(const InfoBlock& block, double* sums, double* scratch) const override
    {
        for (std::size_t i = 0; i < block.count; ++i)
            scratch[block.lowState[i]] = block.weight[i];
        walshHadamard(scratch, block.count);
        for (std::size_t a = 0; a < sets_.size(); ++a) {
            const SpinSet& set = sets_[a];
            // s_j = +1 on a set bit: the sign is (-1)^(spins of A at -1).
            const bool negative = set.odd != (popCount(set.highMask & block.blockIndex) % 2 == 1);
            const double v = scratch[set.lowMask];
            sums[a] = negative ? sums[a] - v : sums[a] + v;
        }
    }

    void rescale(double* sums, double delta) const override
    {
        const double factor = std::exp(delta);
        for (std::size_t a = 0; a < sets_.size(); ++a)
            sums[a] = sums[a] * factor;
    }

    void merge(double* into, const double* from) const override
    {
        for (std::size_t a = 0; a < sets_.size(); ++a)
            into[a] = into[a] + from[a];
    }

    void finish(const double* sums, const InfoTotals& totals, InfoResults& results) const override
    {
        std::vector<double> moments(sets_.size());
        for (std::size_t a = 0; a < sets_.size(); ++a)
            moments[a] = sums[a] / totals.weightSum;
        if (triplets_)
            finishTriplets(moments, results.triplets);
        if (fisher_)
            finishFisher(moments, results.fisher);
    }

private:
    static int popCount(std::uint64_t x)
    {
        int c = 0;
        for (; x != 0; x &= x - 1)
            ++c;
        return c;
    }

    // In place, unnormalised: out(A) = sum over x of w(x) (-1)^|A & x|.
    static void walshHadamard(double* v, std::size_t count)
    {
        for (std::size_t h = 1; h < count; h *= 2)
            for (std::size_t i = 0; i < count; i += 2 * h)
                for (std::size_t j = i; j < i + h; ++j) {
                    const double x = v[j], y = v[j + h];
                    v[j] = x + y;
                    v[j + h] = x - y;
                }
    }

    // Every set of `size` spins, in colexicographic order (the last spin
    // outermost).
    void addSetsOfSize(int size)
    {
        std::int32_t set[largestSet];
        for (int i = 0; i < size; ++i)
            set[i] = i;
        if (size > n_)
            return;
        for (;;) {
            sets_.push_back(spinSet(set, size));
            int i = 0;
            while (i < size && set[i] + 1 == (i + 1 < size ? set[i + 1] : n_))
                ++i;
            if (i == size)
                return;
            ++set[i];
            for (int k = 0; k < i; ++k)
                set[k] = k;
        }
    }

    SpinSet spinSet(const std::int32_t* set, int size) const
    {
        SpinSet s{0, 0, size % 2 == 1};
        for (int i = 0; i < size; ++i) {
            const int position = n_ - 1 - set[i];
            if (position < lowBits_)
                s.lowMask |= std::uint32_t{1} << position;
            else
                s.highMask |= std::uint64_t{1} << (position - lowBits_);
        }
        return s;
    }

    double momentOf(const std::vector<double>& moments, const std::int32_t* set, int size) const
    {
        return size == 0 ? 1.0 : moments[offset_[size] + colexRank(set, size)];
    }

    void finishTriplets(const std::vector<double>& moments, double* out) const
    {
        std::size_t t = 0;
        for (std::int32_t i = 0; i < n_; ++i)
            for (std::int32_t j = i + 1; j < n_; ++j)
                for (std::int32_t k = j + 1; k < n_; ++k) {
                    const std::int32_t set[3] = {i, j, k};
                    out[t++] = momentOf(moments, set, 3);
                }
    }

    void finishFisher(const std::vector<double>& moments, double* out) const;

    std::int32_t n_;
    int lowBits_;
    bool triplets_, fisher_;
    std::vector<SpinSet> sets_;
    std::size_t offset_[largestSet + 1] = {};
};

// A parameter's statistic as a set of spins: W_jk for j < k in the
// column-major order of the upper triangle (s_j s_k), then b_j (s_j).
struct Statistic {
    std::int32_t spins[2];
    int size;
};

std::vector<Statistic> parameterStatistics(std::int32_t n)
{
    std::vector<Statistic> list;
    for (std::int32_t k = 1; k < n; ++k)
        for (std::int32_t j = 0; j < k; ++j)
            list.push_back({{j, k}, 2});
    for (std::int32_t j = 0; j < n; ++j)
        list.push_back({{j, 0}, 1});
    return list;
}

// The spins in exactly one of two sets, sorted: the product of the two
// statistics, since s_j^2 = 1.
int symmetricDifference(const Statistic& a, const Statistic& b, std::int32_t* out)
{
    int i = 0, j = 0, size = 0;
    while (i < a.size || j < b.size) {
        if (j == b.size || (i < a.size && a.spins[i] < b.spins[j]))
            out[size++] = a.spins[i++];
        else if (i == a.size || b.spins[j] < a.spins[i])
            out[size++] = b.spins[j++];
        else {
            ++i;
            ++j;
        }
    }
    return size;
}

void SubsetMomentsSink::finishFisher(const std::vector<double>& moments, double* out) const
{
    const std::vector<Statistic> stats = parameterStatistics(n_);
    const std::size_t P = stats.size();
    std::vector<double> means(P);
    for (std::size_t u = 0; u < P; ++u)
        means[u] = momentOf(moments, stats[u].spins, stats[u].size);
    for (std::size_t v = 0; v < P; ++v)
        for (std::size_t u = 0; u < P; ++u) {
            std::int32_t set[largestSet];
            const int size = symmetricDifference(stats[u], stats[v], set);
            out[u + v * P] = momentOf(moments, set, size) - means[u] * means[v];
        }
}

}  // namespace

std::unique_ptr<InfoSink> makeSubsetMomentsSink(std::int32_t n, bool triplets, bool fisher)
{
    return std::make_unique<SubsetMomentsSink>(n, triplets, fisher);
}

}  // namespace ising
