// P(K), the probability that exactly K spins are +1, K = 0..n.
#include "info_sink.h"

#include <cmath>

namespace ising {

namespace {

// Histogram of state weights by number of up spins; the bins stay unnormalised until finish
// divides them by the total weight.
class SynchronySink final : public InfoSink {
public:
    // K runs from 0 to n inclusive, so n = 3 needs four bins.
    explicit SynchronySink(std::int32_t n) : size_(static_cast<std::size_t>(n) + 1) {}

    std::size_t sumsSize() const override { return size_; }

    void addBlock(const InfoBlock& block, double* sums, double*) const override
    {
        for (std::size_t i = 0; i < block.count; ++i)
            sums[block.upCount[i]] = sums[block.upCount[i]] + block.weight[i];
    }

    void rescale(double* sums, double delta) const override
    {
        // delta is a change of log scale: at -ln 2 each bin halves, keeping earlier sums
        // comparable with weights taken relative to a new largest score.
        const double factor = std::exp(delta);
        for (std::size_t k = 0; k < size_; ++k)
            sums[k] = sums[k] * factor;
    }

    void merge(double* into, const double* from) const override
    {
        for (std::size_t k = 0; k < size_; ++k)
            into[k] = into[k] + from[k];
    }

    void finish(const double* sums, const InfoTotals& totals, InfoResults& results) const override
    {
        // Sums and weightSum must share one reference score, which then cancels in the ratio.
        for (std::size_t k = 0; k < size_; ++k)
            results.synchrony[k] = sums[k] / totals.weightSum;
    }

private:
    std::size_t size_;
};

}  // namespace

std::unique_ptr<InfoSink> makeSynchronySink(std::int32_t n)
{
    return std::make_unique<SynchronySink>(n);
}

}  // namespace ising
