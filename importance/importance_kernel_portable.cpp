// The importance sampler's kernel in portable C++: what every compiler and
// architecture builds.
#include "importance_kernels.h"

#include "simd_portable.h"
#include "importance_kernel_body.h"

namespace ising {

namespace {
const ImportanceKernel portableKernel{&batchEnergiesFast<SimdPortable, 1>,
                                      &addBatchMomentsFast<SimdPortable, 4>, &streamWordsInLanes<SimdPortable>};
}

const ImportanceKernel* importanceKernelPortable() { return &portableKernel; }

}  // namespace ising
