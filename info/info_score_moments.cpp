// The score's weighted count, mean and sum of squared deviations at T = 1
// and at each temperature asked for: log Z, entropy and mean score at
// T = 1, the heat capacity Var(E/T) at each T.  Means and deviations are
// kept in Chan's form (count, mean, sum of squares about the mean), so the
// variance never comes from a difference of large sums.
#include "info_sink.h"
#include "weighted_moments.h"

#include <cmath>
#include <vector>

namespace ising {

namespace {

using Moments = WeightedMoments;

class ScoreMomentsSink final : public InfoSink {
public:
    ScoreMomentsSink(const double* temperatures, std::size_t count) : temperatures_{1.0}
    {
        temperatures_.insert(temperatures_.end(), temperatures, temperatures + count);
    }

    std::size_t sumsSize() const override { return 3 * temperatures_.size(); }
    std::size_t scratchSize() const override
    {
        return temperatures_.size() > 1 ? std::size_t{1} << infoBlockBits : 0;
    }

    void addBlock(const InfoBlock& block, double* sums, double* scratch) const override
    {
        for (std::size_t t = 0; t < temperatures_.size(); ++t) {
            // T = 1 (first, and wherever asked for) takes the block's own weights.
            const bool unit = temperatures_[t] == 1.0;
            const Moments own = blockMoments(block, temperatures_[t], unit ? nullptr : scratch);
            store(sums + 3 * t, combined(load(sums + 3 * t), own));
        }
    }

    void rescale(double* sums, double delta) const override
    {
        for (std::size_t t = 0; t < temperatures_.size(); ++t) {
            const double factor = std::exp(delta / temperatures_[t]);
            sums[3 * t] = sums[3 * t] * factor;
            sums[3 * t + 2] = sums[3 * t + 2] * factor;
        }
    }

    void merge(double* into, const double* from) const override
    {
        for (std::size_t t = 0; t < temperatures_.size(); ++t)
            store(into + 3 * t, combined(load(into + 3 * t), load(from + 3 * t)));
    }

    void finish(const double* sums, const InfoTotals& totals, InfoResults& results) const override
    {
        const Moments one = load(sums);
        results.logZ = totals.shift + std::log(one.weight);
        results.meanScore = one.mean;
        results.entropy = results.logZ - one.mean;
        for (std::size_t t = 1; t < temperatures_.size(); ++t) {
            const Moments m = load(sums + 3 * t);
            const double T = temperatures_[t];
            results.heatCapacity[t - 1] = m.deviations / m.weight / (T * T);
        }
    }

private:
    // The block's own moments at temperature T (weights exp((E - shift)/T)),
    // in two passes over it: its mean first, then the deviations from it.
    // `scratch` (null at T = 1, whose weights the block has) takes them.
    static Moments blockMoments(const InfoBlock& block, double T, double* scratch)
    {
        const double* w = block.weight;
        if (scratch) {
            for (std::size_t i = 0; i < block.count; ++i)
                scratch[i] = std::exp((block.energy[i] - block.shift) / T);
            w = scratch;
        }
        double weight = 0, first = 0;
        for (std::size_t i = 0; i < block.count; ++i) {
            weight = weight + w[i];
            first = first + w[i] * block.energy[i];
        }
        if (weight == 0)
            return {0, 0, 0};
        const double mean = first / weight;
        double deviations = 0;
        for (std::size_t i = 0; i < block.count; ++i) {
            const double d = block.energy[i] - mean;
            deviations = deviations + w[i] * (d * d);
        }
        return {weight, mean, deviations};
    }

    static Moments load(const double* s) { return {s[0], s[1], s[2]}; }
    static void store(double* s, const Moments& m)
    {
        s[0] = m.weight;
        s[1] = m.mean;
        s[2] = m.deviations;
    }

    std::vector<double> temperatures_;
};

}  // namespace

std::unique_ptr<InfoSink> makeScoreMomentsSink(const double* temperatures, std::size_t count)
{
    return std::make_unique<ScoreMomentsSink>(temperatures, count);
}

}  // namespace ising
