// The pseudo-likelihood of states under an Ising model, and its derivatives,
// in one pass over blocks of rows.  For states X (M x n, one byte or one
// double a spin), row weights w normalised to sum 1, W symmetric with a zero
// diagonal and biases b, with h = X W + b':
//
//   f  = -sum_m w_m sum_j [x_mj h_mj - log(2 cosh h_mj)]
//   R  = w .* (X - tanh h),   GW = -(X'R + R'X) off the diagonal,  gb = -sum(R)'
//
// and the product of f's Hessian with a direction (V symmetric, zero
// diagonal; vb): with E = w .* sech^2(h) .* (X V + vb'),
//
//   HW = X'E + E'X off the diagonal,  hb = sum(E)'.
//
// The blocks and the partial sums they feed are fixed by M and n alone, and
// the partial sums are added in a fixed order: every thread count gives the
// same bits.
#ifndef ISING_PSEUDO_LIKELIHOOD_H
#define ISING_PSEUDO_LIKELIHOOD_H

#include "call_context.h"

#include <cstddef>

namespace ising {

// How the states are held: -1/+1 in int8 or double, 0/1 (0 meaning -1) in
// one byte (uint8, or a logical array's bytes).
enum class StateStorage { int8PlusMinus, bytesZeroOne, doublePlusMinus };

struct PseudoData {
    const void* states;     // M x n, column-major
    StateStorage storage;
    std::size_t rows;       // M
    std::size_t n;
    const double* weights;  // M nonnegative weights of positive sum; null: 1 each
};

// W n x n (symmetric, zero diagonal), b n.
struct PseudoModel {
    const double* W;
    const double* b;
};

// What the caller's arrays receive: the value, and the n x n and n parts of
// its gradient (or of the Hessian's product with a direction); and, where
// curvatureWeights is not null, the M x n curvature weights
// w .* sech^2(h) in single precision (column-major), from which the
// caller can take products of the Hessian at this model without another
// pass: [X 1]' (D .* ([X 1] [V; vb'])).
struct PseudoResult {
    double value;
    double* GW;
    double* gb;
    float* curvatureWeights = nullptr;
};


// f, GW and gb (and the curvature weights where asked).
CallOutcome pseudoObjective(const PseudoData& data, const PseudoModel& model, PseudoResult& result,
                             const CallContext& call);

// HW and hb for the direction (VW n x n, vb n); result.value is left 0.
CallOutcome pseudoCurvatureProduct(const PseudoData& data, const PseudoModel& model, const double* VW,
                                    const double* vb, PseudoResult& result, const CallContext& call);

// The scratch bytes a call of either kind takes on `threads` workers.
double pseudoScratchBytes(std::size_t rows, std::size_t n, int threads, bool curvature);

}  // namespace ising

#endif
