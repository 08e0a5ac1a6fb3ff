// A weight, the weighted mean of a value and the weighted sum of its
// squared deviations from that mean, and their combination over two
// disjoint parts (Chan's form): the variance without the cancellation of
// <x^2> - <x>^2, exact for any order of combining to rounding.
#ifndef ISING_CORE_WEIGHTED_MOMENTS_H
#define ISING_CORE_WEIGHTED_MOMENTS_H

namespace ising {

struct WeightedMoments {
    double weight = 0.0, mean = 0.0, deviations = 0.0;
};

inline WeightedMoments combined(const WeightedMoments& a, const WeightedMoments& b)
{
    if (b.weight == 0)
        return a;
    if (a.weight == 0)
        return b;
    const double weight = a.weight + b.weight;
    const double delta = b.mean - a.mean;
    return {weight, a.mean + delta * (b.weight / weight),
            a.deviations + b.deviations + delta * delta * (a.weight * b.weight / weight)};
}

}  // namespace ising

#endif
