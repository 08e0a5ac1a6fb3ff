// The exact kernel in portable C++: what every compiler and architecture
// builds.
#include "exact_kernels.h"

#include "simd_portable.h"
#include "exact_kernel_body.h"

namespace ising {

namespace {
const ExactKernel portableKernel = exact_kernel::exactKernelOf<SimdPortable>();
}

const ExactKernel* exactKernelPortable() { return &portableKernel; }

}  // namespace ising
