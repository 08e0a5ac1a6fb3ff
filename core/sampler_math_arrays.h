// The samplers' functions over arrays in one target's vector type, for
// the unit of each target (sampler_math_TARGET.cpp).  Internal linkage.
#ifndef ISING_CORE_SAMPLER_MATH_ARRAYS_H
#define ISING_CORE_SAMPLER_MATH_ARRAYS_H

#include "sampler_math.h"
#include "sampler_math_body.h"

namespace ising {
namespace {

template <class M, typename M::V (*f)(typename M::V)>
void overArray(const double* in, double* out, std::size_t count)
{
    double buffer[4];
    for (std::size_t i = 0; i < count; i += 4) {
        const std::size_t here = count - i < 4 ? count - i : 4;
        for (std::size_t j = 0; j < 4; ++j)
            buffer[j] = j < here ? in[i + j] : 0.0;
        M::store(buffer, f(M::load(buffer)));
        for (std::size_t j = 0; j < here; ++j)
            out[i + j] = buffer[j];
    }
}

template <class M>
constexpr SamplerMathKernels samplerMathOf()
{
    return {&overArray<M, &SamplerMath<M>::exp>, &overArray<M, &SamplerMath<M>::log>,
            &overArray<M, &SamplerMath<M>::tanh>};
}

}  // namespace
}  // namespace ising

#endif
