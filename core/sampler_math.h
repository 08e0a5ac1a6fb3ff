// The samplers' own exp, log and tanh (sampler_math_body.h): the plain code
// calls these, the kernels run the same body in their vector lanes, and
// neither depends on the C library, so a fixed seed gives the same sampler
// bits on every platform.  vorlane keeps the C library's exp.
#ifndef ISING_CORE_SAMPLER_MATH_H
#define ISING_CORE_SAMPLER_MATH_H

#include "cpu_dispatch.h"

#include <cstddef>

namespace ising {

double samplerExp(double x);
double samplerLog(double x);
double samplerTanh(double x);

// The functions over arrays in one target's vector type, four values at a
// time (any count): out[i] = f(in[i]), the bits of the scalar functions.
struct SamplerMathKernels {
    void (*exp)(const double* in, double* out, std::size_t count);
    void (*log)(const double* in, double* out, std::size_t count);
    void (*tanh)(const double* in, double* out, std::size_t count);
};

const SamplerMathKernels* samplerMathPortable();
const SamplerMathKernels* samplerMathSse2();
const SamplerMathKernels* samplerMathAvx2();

// The set for `target` if this build has it and the CPU runs it.
const SamplerMathKernels* samplerMathFor(SimdTarget target);

}  // namespace ising

#endif
