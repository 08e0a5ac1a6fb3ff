// The couplings isingsample's Gibbs chains run on.  p(s) sees only the
// symmetric part of W, and its diagonal only adds a constant; the Gibbs
// rule, which reads column k of W for spin k's field, gives p(s) itself
// only for a symmetric W with a zero diagonal.  So the chains run on that
// matrix, and Gibbs and exact draws share one p(s) whatever W is given.
#ifndef ISING_SAMPLE_GIBBS_COUPLINGS_H
#define ISING_SAMPLE_GIBBS_COUPLINGS_H

#include <cstdint>

namespace ising {

// A(l,k) = (W(l,k) + W(k,l)) * 0.5 off the diagonal, A(k,k) = +0, both
// n x n column-major; A is the caller's.  A is exactly symmetric, since
// the sum is the same in either order.
void symmetricCouplings(const double* W, std::int32_t n, double* A);

}  // namespace ising

#endif
