// The elementwise terms of the pseudo-likelihood over one column of a
// piece, written once over a vector type (MathPortable, MathSse2,
// MathAvx2) with the samplers' exp and log: every lane does the plain
// operations in the plain order, so every target gives the same bits.  A
// column's last rows, short of a vector, go through a padded buffer with
// the same operations.  Internal linkage: each target's unit compiles its
// own copy.
#ifndef ISING_PSEUDO_TERMS_BODY_H
#define ISING_PSEUDO_TERMS_BODY_H

#include "pseudo_kernels.h"
#include "sampler_math_body.h"

#include <cstddef>

namespace ising {
namespace {

template <class M>
struct PseudoTerms {
    using V = typename M::V;
    using Math = SamplerMath<M>;

    static V c(double a) { return M::splat(a); }

    // sech^2 h = 4 e / q^2 = 4 e r^2 with r = 1/q, without the
    // cancellation of 1 - tanh^2 h.
    static V sech2Of(V e, V r) { return M::mul(M::mul(c(4.0), e), M::mul(r, r)); }

    // With a = |h|, e = exp(-2a), q = 1 + e, r = 1/q: log(2 cosh h) =
    // a + log q, tanh h = sign(h) (2r - 1) (2r is 2/q to the bit: doubling
    // commutes with rounding).
    static void residualLanes(const double* x, double* h, const double* w, double* rowTerms, double* sech2Out)
    {
        const V hv = M::load(h), xv = M::load(x);
        const V a = M::bitAndNot(c(-0.0), hv);
        const V e = Math::exp(M::mul(c(-2.0), a));
        const V q = M::add(c(1.0), e);
        const V r = M::div(c(1.0), q);
        if (sech2Out)
            M::store(sech2Out, M::mul(M::load(w), sech2Of(e, r)));
        const V term = M::sub(M::sub(M::mul(xv, hv), a), Math::log(q));
        M::store(rowTerms, M::add(M::load(rowTerms), term));
        const V sign = M::select(M::less(c(0.0), hv), c(1.0), M::select(M::less(hv, c(0.0)), c(-1.0), c(0.0)));
        const V tanh = M::mul(sign, M::sub(M::mul(c(2.0), r), c(1.0)));
        M::store(h, M::mul(M::load(w), M::sub(xv, tanh)));
    }

    static void curvatureLanes(const double* h, double* d, const double* w)
    {
        const V e = Math::exp(M::mul(c(-2.0), M::bitAndNot(c(-0.0), M::load(h))));
        const V r = M::div(c(1.0), M::add(c(1.0), e));
        M::store(d, M::mul(M::mul(M::load(w), sech2Of(e, r)), M::load(d)));
    }

    static void residuals(const double* x, double* h, const double* w, double* rowTerms, double* sech2Out,
                          std::size_t count)
    {
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4)
            residualLanes(x + i, h + i, w + i, rowTerms + i, sech2Out ? sech2Out + i : nullptr);
        if (i == count)
            return;
        double bx[4] = {1.0, 1.0, 1.0, 1.0}, bh[4] = {}, bw[4] = {}, bt[4] = {}, bc[4] = {};
        for (std::size_t k = 0; i + k < count; ++k) {
            bx[k] = x[i + k], bh[k] = h[i + k], bw[k] = w[i + k], bt[k] = rowTerms[i + k];
        }
        residualLanes(bx, bh, bw, bt, sech2Out ? bc : nullptr);
        for (std::size_t k = 0; i + k < count; ++k) {
            h[i + k] = bh[k], rowTerms[i + k] = bt[k];
            if (sech2Out)
                sech2Out[i + k] = bc[k];
        }
    }

    static void curvature(const double* h, double* d, const double* w, std::size_t count)
    {
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4)
            curvatureLanes(h + i, d + i, w + i);
        if (i == count)
            return;
        double bh[4] = {}, bd[4] = {}, bw[4] = {};
        for (std::size_t k = 0; i + k < count; ++k) {
            bh[k] = h[i + k], bd[k] = d[i + k], bw[k] = w[i + k];
        }
        curvatureLanes(bh, bd, bw);
        for (std::size_t k = 0; i + k < count; ++k)
            d[i + k] = bd[k];
    }
};

template <class M>
constexpr PseudoTermKernels pseudoTermsOf()
{
    return {&PseudoTerms<M>::residuals, &PseudoTerms<M>::curvature};
}

}  // namespace
}  // namespace ising

#endif
