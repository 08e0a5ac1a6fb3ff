#include "importance_sampler.h"

#include "importance_kernels.h"

#include "spin_draw.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

namespace ising {

namespace {

// Weights inside this range are summed without losing bits to underflow,
// and a total of them cannot overflow.
const double smallestTrustedWeight = std::ldexp(1.0, -600);
const double largestTrustedWeight = std::ldexp(1.0, 600);

// The same samples weighed in the log domain: every weight is stored as
// exp(logWeight - shift) with `shift` the largest log weight seen so far, so
// nothing underflows to a total of 0 nor overflows.  It is only kept once a
// sample's plain weight has left the trusted range, so the ordinary case
// pays nothing for it.  The samples cannot be drawn again (the generator's
// state cannot be rewound), which is why this runs alongside.
class ShiftedSums {
public:
    explicit ShiftedSums(std::int32_t n) : n_(n) {}
    ~ShiftedSums() { std::free(DW_); }
    ShiftedSums(const ShiftedSums&) = delete;
    ShiftedSums& operator=(const ShiftedSums&) = delete;

    bool active() const { return DW_ != nullptr; }

    // Starts from the plain sums of the samples so far, all of whose weights
    // were in the trusted range: their log weights are relative to shift 0.
    // Returns false when the scratch cannot be had.
    bool start(const MomentSums& plain, double plainTotal)
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        DW_ = static_cast<double*>(std::malloc((n * n + n + 1) * sizeof(double)));
        if (!DW_)
            return false;
        Db_ = DW_ + n * n;
        for (std::size_t i = 0; i < n * n; ++i)
            DW_[i] = plain.DW[i];
        for (std::size_t j = 0; j < n; ++j)
            Db_[j] = plain.Db[j];
        total_ = plainTotal;
        shift_ = plainTotal > 0 ? 0.0 : -std::numeric_limits<double>::infinity();
        return true;
    }

    void add(const std::int32_t* s, double logWeight)
    {
        if (logWeight > shift_) {
            rescale(std::exp(shift_ - logWeight));
            shift_ = logWeight;
        }
        const double w = std::exp(logWeight - shift_);
        addMoments({n_, DW_, Db_}, s, w);
        total_ = total_ + w;
    }

    void writeMeans(const MomentSums& out) const
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t i = 0; i < n * n; ++i)
            out.DW[i] = DW_[i];
        for (std::size_t j = 0; j < n; ++j)
            out.Db[j] = Db_[j];
        normaliseMoments(out, total_, total_);
    }

private:
    void rescale(double factor)
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t i = 0; i < n * n; ++i)
            DW_[i] = DW_[i] * factor;
        for (std::size_t j = 0; j < n; ++j)
            Db_[j] = Db_[j] * factor;
        total_ = total_ * factor;
    }

    std::int32_t n_;
    double* DW_ = nullptr;
    double* Db_ = nullptr;
    double total_ = 0.0;
    double shift_ = 0.0;
};

// log q of a drawn state, from the same factors as the plain product.
double logProposal(const double* P1, const std::int32_t* s, std::int32_t n)
{
    double logq = 0.0;
    for (std::int32_t j = 0; j < n; ++j)
        logq = logq + std::log(s[j] == 1 ? P1[j] : 1.0 - P1[j]);
    return logq;
}

}  // namespace

void importanceSamplePlain(const IsingModel& model, const double* P1, std::int32_t nsamples,
                           std::int32_t* spins, const MomentSums& moments)
{
    const double M = energyOffset(model);
    ShiftedSums shifted(model.n);
    bool shiftedUnavailable = false;
    double T = 0.0;
    for (std::int32_t sample = 0; sample < nsamples; ++sample) {
        double q = 1.0;
        for (std::int32_t j = 0; j < model.n; ++j) {
            spins[j] = drawSpin(P1[j]);
            q = q * (spins[j] == 1 ? P1[j] : 1.0 - P1[j]);
        }
        const double E = stateEnergy(model, spins);
        const double w = std::exp(E - M) / q;

        if (!(w >= smallestTrustedWeight && w <= largestTrustedWeight) && !shiftedUnavailable &&
            !shifted.active())
            shiftedUnavailable = !shifted.start(moments, T);
        if (shifted.active())
            shifted.add(spins, (E - M) - logProposal(P1, spins, model.n));

        addMoments(moments, spins, w);
        T = T + w;
    }

    if (shifted.active() && !(T >= smallestTrustedWeight && T <= std::numeric_limits<double>::max()))
        shifted.writeMeans(moments);
    else
        normaliseMoments(moments, T, T);
}

const ImportanceKernel* importanceKernelFor(SimdTarget target)
{
    return kernelFor(target, &importanceKernelPortable, &importanceKernelSse2, &importanceKernelAvx2);
}

void importanceSampleOn(SimdTarget target, const IsingModel& model, const double* P1, std::int32_t nsamples,
                        std::int32_t* spins, const MomentSums& moments)
{
    const ImportanceKernel* kernel = importanceKernelFor(target);
    if (!kernel || !importanceSampleBatched(*kernel, model, P1, nsamples, moments))
        importanceSamplePlain(model, P1, nsamples, spins, moments);
}

void importanceSample(const IsingModel& model, const double* P1, std::int32_t nsamples,
                      std::int32_t* spins, const MomentSums& moments)
{
    const double work = static_cast<double>(nsamples) * model.n * model.n;
    if (work < importanceDispatchSmallestWork)
        importanceSamplePlain(model, P1, nsamples, spins, moments);
    else
        importanceSampleOn(widestSimdTarget(), model, P1, nsamples, spins, moments);
}

}  // namespace ising
