/*
 * Forms double-precision matrix products through the Fortran dgemm of the linked BLAS. Both entry
 * points meet in gemmScaled, which settles an empty inner dimension itself and otherwise converts
 * the sizes to BlasInt and passes them by address. Nothing is kept between calls.
 */
#include "blas_gemm.h"

#if defined(_WIN32)
#define ISING_DGEMM dgemm
#else
#define ISING_DGEMM dgemm_
#endif

// The Fortran interface; the trailing lengths of the two character
// arguments are what gfortran-built libraries expect, and libraries that do
// not read them ignore them.
extern "C" void ISING_DGEMM(const char* transa, const char* transb, const ising::BlasInt* m,
                            const ising::BlasInt* n, const ising::BlasInt* k, const double* alpha,
                            const double* a, const ising::BlasInt* lda, const double* b,
                            const ising::BlasInt* ldb, const double* beta, double* c,
                            const ising::BlasInt* ldc, std::size_t transaLength,
                            std::size_t transbLength);

namespace ising {

void gemm(char transA, char transB, std::size_t m, std::size_t n, std::size_t k,
          const double* A, std::size_t lda, const double* B, std::size_t ldb,
          double beta, double* C, std::size_t ldc)
{
    gemmScaled(transA, transB, m, n, k, 1.0, A, lda, B, ldb, beta, C, ldc);
}

void gemmScaled(char transA, char transB, std::size_t m, std::size_t n, std::size_t k, double alpha,
                const double* A, std::size_t lda, const double* B, std::size_t ldb,
                double beta, double* C, std::size_t ldc)
{
    if (k == 0) {
        // A beta of 0 assigns instead of multiplying, so a NaN or unset entry of C becomes 0,
        // where 0 * NaN would stay NaN. Rows m to ldc-1 of each column stay untouched.
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t i = 0; i < m; ++i)
                C[i + j * ldc] = beta == 0.0 ? 0.0 : beta * C[i + j * ldc];
        return;
    }
    // Fortran takes addresses, hence the named copies; each value must fit BlasInt, at most
    // 2147483647 where that is a 32-bit int.
    const BlasInt bm = static_cast<BlasInt>(m), bn = static_cast<BlasInt>(n),
                  bk = static_cast<BlasInt>(k), blda = static_cast<BlasInt>(lda),
                  bldb = static_cast<BlasInt>(ldb), bldc = static_cast<BlasInt>(ldc);
    ISING_DGEMM(&transA, &transB, &bm, &bn, &bk, &alpha, A, &blda, B, &bldb, &beta, C, &bldc, 1, 1);
}

}  // namespace ising
