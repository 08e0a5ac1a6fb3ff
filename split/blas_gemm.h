// The one BLAS routine the split computation needs, dgemm, called in the
// BLAS the host has already loaded.  The plug-in links against the host's
// BLAS (Octave: the one mkoctfile links; MATLAB: -lmwblas, whose integers
// are 64-bit), so its products run on the same library as the host's own.
#ifndef ISING_SPLIT_BLAS_GEMM_H
#define ISING_SPLIT_BLAS_GEMM_H

#include <cstddef>

namespace ising {

#if defined(ISING_BLAS_ILP64)
using BlasInt = std::ptrdiff_t;
#else
using BlasInt = int;
#endif

// C (m x n) = A' * B' + beta * C with A' = A or A transposed as `transA`
// ('N' or 'T') says, likewise B'; column-major with leading dimensions lda,
// ldb, ldc.  A product over k = 0 terms leaves beta * C (BLAS libraries
// differ in what they accept for empty operands, so it never reaches them).
void gemm(char transA, char transB, std::size_t m, std::size_t n, std::size_t k,
          const double* A, std::size_t lda, const double* B, std::size_t ldb,
          double beta, double* C, std::size_t ldc);
// The same with C = alpha * A' * B' + beta * C.
void gemmScaled(char transA, char transB, std::size_t m, std::size_t n, std::size_t k, double alpha,
                const double* A, std::size_t lda, const double* B, std::size_t ldb,
                double beta, double* C, std::size_t ldc);

}  // namespace ising

#endif
