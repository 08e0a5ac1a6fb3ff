// The exact kernel in portable C++: what every compiler and architecture
// builds.  Also home of the scratch size, which all targets share.
#include "exact_kernels.h"

#include "simd_portable.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel portableKernel{&weighAllStatesFast<SimdPortable>, &divideTableFast<SimdPortable>};
}

std::size_t exactKernelScratchBytes(std::int32_t n) { return scratchBytes(n); }

const ExactKernel* exactKernelPortable() { return &portableKernel; }

}  // namespace ising
