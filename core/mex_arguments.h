// The argument checks and conversions more than one gateway makes, each
// returning a borrowed pointer or a value, or failing the call.
#ifndef ISING_CORE_MEX_ARGUMENTS_H
#define ISING_CORE_MEX_ARGUMENTS_H

#include "mex.h"
#include "mex_failure.h"

#include <cstddef>
#include <cstdint>

namespace ising {
namespace gateway {

// The call has `expected` arguments, or it fails with `usage`.
inline void requireArgumentCount(int nrhs, int expected, const ListedMessage& usage)
{
    if (nrhs != expected)
        fail(usage);
}

inline bool isRealDouble(const mxArray* a)
{
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// The data of a real, full double argument, or the call fails with
// `wrongClass`.  Anything else would be read as doubles it does not hold.
inline const double* realDoubleData(const mxArray* a, const ListedMessage& wrongClass)
{
    if (!isRealDouble(a))
        fail(wrongClass);
    return mxGetPr(a);
}

// The first element of a real numeric or logical, non-sparse, non-empty
// argument, or the call fails with `wrongClass`.
inline double realScalar(const mxArray* a, const ListedMessage& wrongClass)
{
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxIsComplex(a) || mxIsSparse(a) || mxIsEmpty(a))
        fail(wrongClass);
    return mxGetScalar(a);
}

// True when `a` is a character row spelling `name`, letters in any case
// (option names, as MATLAB matches them).
inline bool optionNameIs(const mxArray* a, const char* name)
{
    if (!mxIsChar(a) || mxGetM(a) != 1)
        return false;
    char text[32];
    if (mxGetString(a, text, sizeof text) != 0)
        return false;
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char want = (name[i] >= 'A' && name[i] <= 'Z') ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (lower != want)
            return false;
    }
    return text[i] == '\0';
}

inline std::size_t rowCount(const mxArray* a) { return mxGetM(a); }
inline std::size_t columnCount(const mxArray* a) { return mxGetN(a); }
inline std::size_t elementCount(const mxArray* a) { return mxGetM(a) * mxGetN(a); }

// The model's arguments, W (n x n) and b (n elements).
inline const double* couplingsArgument(const mxArray* W)
{
    return realDoubleData(W, errors::wNotRealDouble);
}
inline const double* fieldsArgument(const mxArray* b)
{
    return realDoubleData(b, errors::bNotRealDouble);
}

// The number of spins n that W and b agree on, or the call fails.  A real
// full W of more than 2^31 rows cannot be held, so n fits.
inline std::int32_t modelOrder(const mxArray* W, const mxArray* b)
{
    const std::size_t order = rowCount(W);
    if (columnCount(W) != order)
        fail(errors::notSquare);
    if (elementCount(b) != order)
        fail(errors::bNotMatchingW);
    return static_cast<std::int32_t>(order);
}

}  // namespace gateway
}  // namespace ising

#endif
