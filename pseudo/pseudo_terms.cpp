// The elementwise terms of one block, column by column, with
// q = 1 + exp(-2|h|), which cannot overflow:
//   log(2 cosh h) = |h| + log q,  tanh h = sign(h) (2/q - 1),
//   sech^2 h = 4 exp(-2|h|) / q^2 (no cancellation where |tanh h| is near 1).
// exp and log are the samplers' own, over a column at a time in the
// widest vector type the processor runs (the same bits in every one).
#include "pseudo_internal.h"

#include <cmath>

namespace ising {
namespace pseudo {

namespace {

// decay = exp(-2|h|) and logOf = log(1 + decay) for one column.
void decayAndLog(const double* h, std::size_t count, const ColumnScratch& scratch, const SamplerMathKernels& math)
{
    for (std::size_t i = 0; i < count; ++i)
        scratch.decay[i] = -2.0 * std::fabs(h[i]);
    math.exp(scratch.decay, scratch.decay, count);
    for (std::size_t i = 0; i < count; ++i)
        scratch.logOf[i] = 1.0 + scratch.decay[i];
    math.log(scratch.logOf, scratch.logOf, count);
}

double signOf(double h) { return static_cast<double>((h > 0.0) - (h < 0.0)); }

}  // namespace

double valueAndResiduals(const double* X, double* H, const double* w, std::size_t count, std::size_t n,
                         const ColumnScratch& scratch, const SamplerMathKernels& math)
{
    for (std::size_t i = 0; i < count; ++i)
        scratch.rowTerms[i] = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double* x = X + j * count;
        double* h = H + j * count;
        decayAndLog(h, count, scratch, math);
        for (std::size_t i = 0; i < count; ++i) {
            const double a = std::fabs(h[i]), q = 1.0 + scratch.decay[i];
            scratch.rowTerms[i] += x[i] * h[i] - a - scratch.logOf[i];
            h[i] = w[i] * (x[i] - signOf(h[i]) * (2.0 / q - 1.0));
        }
    }
    double value = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        value += w[i] * scratch.rowTerms[i];
    return value;
}

void curvatureTerms(const double* H, double* D, const double* w, std::size_t count, std::size_t n,
                    const ColumnScratch& scratch, const SamplerMathKernels& math)
{
    for (std::size_t j = 0; j < n; ++j) {
        const double* h = H + j * count;
        double* d = D + j * count;
        for (std::size_t i = 0; i < count; ++i)
            scratch.decay[i] = -2.0 * std::fabs(h[i]);
        math.exp(scratch.decay, scratch.decay, count);
        for (std::size_t i = 0; i < count; ++i) {
            const double q = 1.0 + scratch.decay[i];
            d[i] = w[i] * (4.0 * scratch.decay[i] / (q * q)) * d[i];
        }
    }
}

}  // namespace pseudo
}  // namespace ising
