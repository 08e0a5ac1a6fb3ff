/*
 * Binds the scalar entry points to the shared body with one-lane arithmetic, and hands the three
 * per-target getters to kernelFor, which makes the choice.
 */
#include "sampler_math.h"

#include "sampler_math_body.h"
#include "simd_math_scalar.h"

namespace ising {

double samplerExp(double x) { return SamplerMath<MathScalar>::exp(x); }
double samplerLog(double x) { return SamplerMath<MathScalar>::log(x); }
double samplerTanh(double x) { return SamplerMath<MathScalar>::tanh(x); }

const SamplerMathKernels* samplerMathFor(SimdTarget target)
{
    return kernelFor(target, &samplerMathPortable, &samplerMathSse2, &samplerMathAvx2);
}

}  // namespace ising
