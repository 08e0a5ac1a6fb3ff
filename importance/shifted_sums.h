// The importance sampler's log-domain rescue, shared by the plain sampler
// and the batched one so that both take the very same steps.
//
// Weights are first summed as plain doubles.  Once a sample's weight leaves
// the trusted range, the same samples are also summed in the log domain:
// every weight is stored as exp(logWeight - shift) with `shift` the largest
// log weight seen so far, so nothing underflows to a total of 0 nor
// overflows.  The ordinary case pays nothing for it.  The samples cannot be
// drawn twice cheaply, which is why these sums run alongside the plain ones
// instead of after them; at the end the plain means stand unless their
// total left the trusted range.
#ifndef ISING_IMPORTANCE_SHIFTED_SUMS_H
#define ISING_IMPORTANCE_SHIFTED_SUMS_H

#include "ising_model.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace ising {

// Weights inside this range are summed without losing bits to underflow,
// and a total of them cannot overflow.
inline bool isTrustedWeight(double w)
{
    return w >= std::ldexp(1.0, -600) && w <= std::ldexp(1.0, 600);
}

// A plain total the means may be divided by: not lost to underflow, finite.
inline bool isTrustedTotal(double T)
{
    return T >= std::ldexp(1.0, -600) && T <= std::numeric_limits<double>::max();
}

class ShiftedSums {
public:
    explicit ShiftedSums(std::int32_t n) : n_(n) {}
    ~ShiftedSums() { std::free(DW_); }
    ShiftedSums(const ShiftedSums&) = delete;
    ShiftedSums& operator=(const ShiftedSums&) = delete;

    bool active() const { return DW_ != nullptr; }

    // Whether a sample of plain weight w must start the shifted sums: it left
    // the trusted range, and they are neither running nor known to be out of
    // memory (then the plain sums are all there is).
    bool mustStart(double w) const { return !isTrustedWeight(w) && !unavailable_ && !active(); }

    // Starts from the plain sums of the samples so far, all of whose weights
    // were in the trusted range: their log weights are relative to shift 0.
    void start(const MomentSums& plain, double plainTotal)
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        DW_ = static_cast<double*>(std::malloc((n * n + n + 1) * sizeof(double)));
        if (!DW_) {
            unavailable_ = true;
            return;
        }
        Db_ = DW_ + n * n;
        for (std::size_t i = 0; i < n * n; ++i)
            DW_[i] = plain.DW[i];
        for (std::size_t j = 0; j < n; ++j)
            Db_[j] = plain.Db[j];
        total_ = plainTotal;
        shift_ = plainTotal > 0 ? 0.0 : -std::numeric_limits<double>::infinity();
    }

    // The sums' own view, for a kernel that adds a batch of samples to them.
    MomentSums sums() const { return {n_, DW_, Db_}; }

    // The scalar part of adding a sample of log weight `logWeight`: the
    // factor by which the sums must first be multiplied (1.0 when the shift
    // stays) and the sample's shifted weight.  The total is kept here; DW and
    // Db are the caller's to update (add() or a kernel).
    void weigh(double logWeight, double& factor, double& weight)
    {
        factor = 1.0;
        if (logWeight > shift_) {
            factor = std::exp(shift_ - logWeight);
            total_ = total_ * factor;
            shift_ = logWeight;
        }
        weight = std::exp(logWeight - shift_);
        total_ = total_ + weight;
    }

    // One sample, the plain way.
    void add(const std::int32_t* s, double logWeight)
    {
        double factor, weight;
        weigh(logWeight, factor, weight);
        if (factor != 1.0)
            rescale(factor);
        addMoments(sums(), s, weight);
    }

    // Leaves the call's means in `moments`, which holds the plain sums of
    // total T: those divided by T while T can be trusted or the shifted sums
    // never ran, the shifted sums divided by their total otherwise.
    void finish(const MomentSums& moments, double T) const
    {
        if (!active() || isTrustedTotal(T)) {
            normaliseMoments(moments, T, T);
            return;
        }
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t i = 0; i < n * n; ++i)
            moments.DW[i] = DW_[i];
        for (std::size_t j = 0; j < n; ++j)
            moments.Db[j] = Db_[j];
        normaliseMoments(moments, total_, total_);
    }

private:
    // DW and Db times factor (the total was scaled by weigh()).
    void rescale(double factor)
    {
        const std::size_t n = static_cast<std::size_t>(n_);
        for (std::size_t i = 0; i < n * n; ++i)
            DW_[i] = DW_[i] * factor;
        for (std::size_t j = 0; j < n; ++j)
            Db_[j] = Db_[j] * factor;
    }

    std::int32_t n_;
    double* DW_ = nullptr;
    double* Db_ = nullptr;
    double total_ = 0.0;
    double shift_ = 0.0;
    bool unavailable_ = false;
};

// The effective sample size (sum w)^2 / sum w^2 of a call's weights: how
// many samples its estimate rests on.  Both sums are kept scaled by 2^-e,
// e set by the first weight and raised whenever a weight dwarfs the scale,
// so that neither the squares of large weights overflow nor those of a call
// whose weights are all tiny underflow; the squares of weights far below
// the largest may underflow, but they could not change the figure.  Every
// rescaling is by a power of two.  The figure only decides a warning: it
// never touches the estimates.
class EffectiveSampleSize {
public:
    // A weight given as a plain double.  The common case is one product,
    // two comparisons and two additions.
    void add(double w)
    {
        const double x = w * scale_;
        if (x >= keptBelow && x <= rebaseAbove)
            accumulate(x);
        else
            addOutOfScale(w);
    }

    // A weight given by its log, for weights no double holds.
    void addLog(double logWeight)
    {
        if (!(logWeight > -std::numeric_limits<double>::infinity() &&
              logWeight < std::numeric_limits<double>::infinity())) {
            invalid_ = invalid_ || !(logWeight < 0);
            return;
        }
        double x = std::exp(logWeight - exponent_ * ln2);
        if (sum_ == 0 || !(x <= rebaseAbove)) {
            rebase(std::floor(logWeight / ln2));
            x = std::exp(logWeight - exponent_ * ln2);
        }
        accumulate(x);
    }

    // The figure; NaN when a weight was NaN or infinite, or none was
    // positive.
    double value() const
    {
        if (invalid_ || !(squares_ > 0))
            return std::numeric_limits<double>::quiet_NaN();
        return sum_ * sum_ / squares_;
    }

private:
    static constexpr double ln2 = 0.69314718055994530942;
    // Scaled weights stay at most this, so that their squares, summed over
    // 2^31 samples, stay finite.
    static constexpr double rebaseAbove = 0x1p400;
    // The largest scaled weight is at least this (the scale starts at the
    // first weight and only ever moves up to a larger one), so a weight
    // below it is still held in full, and its square lost only where it
    // could not count.
    static constexpr double keptBelow = 0x1p-400;
    // Scales farther out than this are no use: every plain weight in range
    // rebases at once.
    static constexpr double farthestExponent = 4000;

    // A plain weight whose scaled value is out of [keptBelow, rebaseAbove]:
    // zero, invalid, the first of a call (the scale moves to it), larger
    // than the scale holds (the scale moves up), or so far below the
    // largest so far that its square may be lost (kept as it is).
    void addOutOfScale(double w)
    {
        if (!(w > 0 && w <= std::numeric_limits<double>::max())) {
            invalid_ = invalid_ || !(w == 0);
            return;
        }
        if (sum_ == 0 || w * scale_ > rebaseAbove) {
            int e = 0;
            std::frexp(w, &e);
            rebase(e);
        }
        accumulate(w * scale_);
    }

    void accumulate(double x)
    {
        sum_ = sum_ + x;
        squares_ = squares_ + x * x;
    }

    // The scale 2^-e: the sums so far move to it.
    void rebase(double e)
    {
        e = e < -farthestExponent ? -farthestExponent : e > farthestExponent ? farthestExponent : e;
        if (sum_ != 0) {
            // Only ever to a larger weight: the step is at most 1.
            const double step = std::ldexp(1.0, static_cast<int>(exponent_ - e));
            sum_ = sum_ * step;
            squares_ = squares_ * step * step;
        }
        exponent_ = e;
        scale_ = std::ldexp(1.0, static_cast<int>(-e));
    }

    double exponent_ = 0;
    double scale_ = 1;
    double sum_ = 0;
    double squares_ = 0;
    bool invalid_ = false;
};

// One sample's weight into the figure: as a plain double while it is one
// the sums can hold, by its log once the shifted sums have it.
inline void addToEffectiveSamples(EffectiveSampleSize& ess, double w, const ShiftedSums& shifted,
                                  double logWeight)
{
    if (!shifted.active() || isTrustedWeight(w))
        ess.add(w);
    else
        ess.addLog(logWeight);
}

}  // namespace ising

#endif
