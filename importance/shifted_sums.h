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
#include "sampler_math.h"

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
    return w >= smallestTrustedSum && w <= largestTrustedWeight;
}

// A plain total the means may be divided by: not lost to underflow, finite.
inline bool isTrustedTotal(double T)
{
    return T >= smallestTrustedSum && T <= std::numeric_limits<double>::max();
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
            factor = samplerExp(shift_ - logWeight);
            total_ = total_ * factor;
            shift_ = logWeight;
        }
        weight = samplerExp(logWeight - shift_);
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

    // Whether the call's means come from these sums, not the plain ones of
    // total T.
    bool givesTheMeans(double T) const { return active() && !isTrustedTotal(T); }

    // Leaves the call's means in `moments`, which holds the plain sums of
    // total T: those divided by T while T can be trusted or the shifted sums
    // never ran, the shifted sums divided by their total otherwise.
    void finish(const MomentSums& moments, double T) const
    {
        if (!givesTheMeans(T)) {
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
// many samples its estimate rests on.  Both sums are kept relative to a
// scale, set by the first weight and moved up whenever a weight dwarfs it,
// so that neither the squares of large weights overflow nor those of a
// call whose weights are all tiny underflow; the squares of weights far
// below the largest may underflow, but they could not change the figure.
// Plain weights are scaled by powers of two, exactly; weights given by
// their logs (once a call has moved to them, it stays there) by
// exp(-logScale), as the shifted sums do.  The figure only decides a
// warning: it never touches the estimates.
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
        double x = samplerExp(logWeight - logScale_);
        if (sum_ == 0 || !(x <= rebaseAbove)) {
            if (sum_ != 0)
                rescale(samplerExp(logScale_ - logWeight));  // at most 1
            logScale_ = logWeight;
            x = 1.0;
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
            // A scale of a subnormal weight's own exponent would overflow:
            // within 2^+-1020 every weight still lands in (2^-55, 16].
            e = e < -1020 ? -1020 : e > 1020 ? 1020 : e;
            if (sum_ != 0)
                rescale(std::ldexp(1.0, exponent_ - e));  // at most 1
            exponent_ = e;
            scale_ = std::ldexp(1.0, -e);
            logScale_ = e * ln2;
        }
        accumulate(w * scale_);
    }

    void accumulate(double x)
    {
        sum_ = sum_ + x;
        squares_ = squares_ + x * x;
    }

    void rescale(double step)
    {
        sum_ = sum_ * step;
        squares_ = squares_ * step * step;
    }

    int exponent_ = 0;     // plain weights: the scale is 2^-exponent_
    double scale_ = 1;
    double logScale_ = 0;  // weights by their logs: the scale is exp(-logScale_)
    double sum_ = 0;
    double squares_ = 0;
    bool invalid_ = false;
};

// The effective sample size of the weights whose means a call returns: the
// plain weights', or the shifted ones' when the shifted sums give the means.
// Once the shifted sums start, the same samples are counted both ways.
class CallEffectiveSamples {
public:
    // One sample, after the shifted sums have been started for it if it
    // starts them; logWeight is its log weight when they are active.
    void add(double w, const ShiftedSums& shifted, double logWeight)
    {
        if (shifted.active() && !shiftedStarted_) {
            shifted_ = plain_;  // every earlier weight was trusted
            shiftedStarted_ = true;
        }
        plain_.add(w);
        if (shiftedStarted_)
            shifted_.addLog(logWeight);
    }

    double value(const ShiftedSums& shifted, double T) const
    {
        return shifted.givesTheMeans(T) ? shifted_.value() : plain_.value();
    }

private:
    EffectiveSampleSize plain_, shifted_;
    bool shiftedStarted_ = false;
};

}  // namespace ising

#endif
