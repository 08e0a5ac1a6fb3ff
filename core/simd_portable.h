// Four doubles in plain C++: the vector type of the portable kernels, for
// any compiler and architecture.  Every operation is the scalar operation
// lane by lane, so a kernel written on this type does per lane exactly what
// the scalar code does.  The SSE2 and AVX2 headers define the same
// interface on hardware vectors; kernels are templates over it.
#ifndef ISING_CORE_SIMD_PORTABLE_H
#define ISING_CORE_SIMD_PORTABLE_H

#include "simd_inline.h"

#include <cstdint>

namespace ising {

struct SimdPortable {
    struct V {
        double x[4];
    };
    static constexpr bool oneRegister = false;  // a V fills one hardware register
    static constexpr bool hasFma = false;  // no fma(): kernels multiply and add
    ISING_SIMD_INLINE static V splat(double a) { return {{a, a, a, a}}; }
    ISING_SIMD_INLINE static V load(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
    ISING_SIMD_INLINE static void store(double* p, V a)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = a.x[i];
    }
    ISING_SIMD_INLINE static V add(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] + b.x[i];
        return r;
    }
    ISING_SIMD_INLINE static V sub(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] - b.x[i];
        return r;
    }
    ISING_SIMD_INLINE static V mul(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] * b.x[i];
        return r;
    }
    ISING_SIMD_INLINE static V div(V a, V b)
    {
        V r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] / b.x[i];
        return r;
    }
    // Four 64-bit integer lanes, for the generator (each holds a 32-bit
    // value between its operations).
    struct U {
        std::uint64_t x[4];
    };
    ISING_SIMD_INLINE static U usplat(std::uint32_t a) { return {{a, a, a, a}}; }
    ISING_SIMD_INLINE static U uload(const std::uint64_t* p) { return {{p[0], p[1], p[2], p[3]}}; }
    ISING_SIMD_INLINE static void ustore(std::uint64_t* p, U a)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = a.x[i];
    }
    // The full products of the lanes' low 32 bits.
    ISING_SIMD_INLINE static U mul32(U a, U b)
    {
        U r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = (a.x[i] & 0xffffffffu) * (b.x[i] & 0xffffffffu);
        return r;
    }
    ISING_SIMD_INLINE static U high32(U a)
    {
        U r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] >> 32;
        return r;
    }
    ISING_SIMD_INLINE static U low32(U a)
    {
        U r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] & 0xffffffffu;
        return r;
    }
    ISING_SIMD_INLINE static U uxor(U a, U b)
    {
        U r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] ^ b.x[i];
        return r;
    }
    // Lane i of a in all four lanes.
    template <int i>
    ISING_SIMD_INLINE static V lane(V a)
    {
        return splat(a.x[i]);
    }
};

}  // namespace ising

#endif
