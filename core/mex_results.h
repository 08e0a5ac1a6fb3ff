// Result arrays, created straight into their slots (the slot owns them),
// and destroyed again when a call ends in error.
#ifndef ISING_CORE_MEX_RESULTS_H
#define ISING_CORE_MEX_RESULTS_H

#include "ising_model.h"
#include "mex.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace gateway {

// Creates a zero-filled real rows x columns result in `slot` and returns its
// data.  The slot owns the array from here on.
inline double* createResult(mxArray** slot, std::size_t rows, std::size_t columns)
{
    *slot = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(columns), mxREAL);
    return mxGetPr(*slot);
}

inline void createScalarResult(mxArray** slot, double value)
{
    *slot = mxCreateDoubleScalar(value);
}

// DW (n x n) and Db (n x 1), zero-filled, created into their slots.
inline MomentSums createMomentResults(mxArray** dwSlot, mxArray** dbSlot, std::int32_t n)
{
    const std::size_t order = static_cast<std::size_t>(n);
    double* DW = createResult(dwSlot, order, order);
    double* Db = createResult(dbSlot, order, 1);
    return {n, DW, Db};
}

// Destroys a result the call had created, before it ends in an error.
inline void destroyResult(mxArray** slot)
{
    if (*slot) {
        mxDestroyArray(*slot);
        *slot = nullptr;
    }
}

}  // namespace gateway
}  // namespace ising

#endif
