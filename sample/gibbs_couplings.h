// The couplings isingsample's Gibbs chains run on.  p(s) sees only the
// symmetric part of W, and its diagonal only adds a constant; the Gibbs
// rule, which reads column k of W for spin k's field, gives p(s) itself
// only for a symmetric W with a zero diagonal.  So the chains run on that
// matrix, and Gibbs and exact draws share one p(s) whatever W is given.
#ifndef ISING_SAMPLE_GIBBS_COUPLINGS_H
#define ISING_SAMPLE_GIBBS_COUPLINGS_H

#include <cstdint>

namespace ising {

// The mean of two couplings, (a + b) * 0.5, and a * 0.5 + b * 0.5 where
// only the sum of two finite couplings overflows.
double symmetricCoupling(double a, double b);

// A(l,k) = symmetricCoupling(W(l,k), W(k,l)) off the diagonal, A(k,k) =
// +0, both n x n column-major; A is the caller's.  A is exactly symmetric,
// since the mean is the same in either order.
void symmetricCouplings(const double* W, std::int32_t n, double* A);

}  // namespace ising

#endif
