// The Gibbs sampler's kernels in portable C++: what every compiler and
// architecture builds.
#include "gibbs_kernels.h"

#include "simd_math_portable.h"
#include "gibbs_kernel_body.h"

namespace ising {

namespace {
const GibbsKernelSet portableKernels{{gibbsKernelOf<MathPortable, 4>(), gibbsKernelOf<MathPortable, 2>(),
                                      gibbsKernelOf<MathPortable, 1>(), {0, nullptr}}, &streamWordsInLanes<SimdPortable>};
}

const GibbsKernelSet* gibbsKernelsPortable() { return &portableKernels; }

}  // namespace ising
