// The exact kernel in portable C++: what every compiler and architecture
// builds.  Also home of the scratch size and the group count, which all
// targets share.
#include "exact_kernels.h"

#include "simd_portable.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel portableKernel{&prepareFast<SimdPortable>, &weighLeavesFast<SimdPortable>, &addMomentsFast<SimdPortable>, &finishMomentsFast,
                                  &divideTableFast<SimdPortable>};
}

std::size_t exactKernelScratchBytes(std::int32_t n, int workers, int groups)
{
    return ScratchMap(nullptr, n).bytes(workers, groups);
}

int exactKernelMostGroups(std::int32_t n) { return n; }

const ExactKernel* exactKernelPortable() { return &portableKernel; }

}  // namespace ising
