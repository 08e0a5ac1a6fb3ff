// What an isingexact call will cost, told before it runs: its memory, its
// work in the BLAS, and what the machine offers of both.
#include "split_products.h"

#include "blas_gemm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace ising {

namespace {

double powerOfTwo(int bits) { return std::ldexp(1.0, bits); }

// The scratch of a product that cannot be had: its factors alone.
double factorBytes(const split::ProductShape& shape)
{
    return sizeof(double) * (powerOfTwo(shape.m.size + shape.y.size) + powerOfTwo(shape.x.size + shape.m.size));
}

bool fitsInMemory(const split::ProductShape& shape)
{
    return shape.x.size + shape.m.size <= split::largestFactorBits &&
           shape.m.size + shape.y.size <= split::largestFactorBits && shape.x.size <= split::largestFactorBits;
}

}  // namespace

double splitCallBytes(const SplitGroups& groups, bool moments, int workers)
{
    double peak = 0.0;
    for (int p = 0; p < (moments ? splitProductsForMoments : splitProductsForLogZ); ++p) {
        const split::ProductShape shape = split::productShape(groups, p);
        if (!fitsInMemory(shape))
            return std::max(peak, factorBytes(shape));
    }
    return static_cast<double>(splitPeakBytes(groups, moments, workers));
}

double splitCallMultiplyAdds(const SplitGroups& groups, bool moments)
{
    const int products = moments ? splitProductsForMoments : splitProductsForLogZ;
    return products * powerOfTwo(groups.size[0] + groups.size[1] + groups.size[2]);
}

double machineMemoryBytes()
{
#if defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? static_cast<double>(status.ullTotalPhys) : 0.0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 0.0;
#endif
}

// The better of two products (0 when their memory cannot be had) of 1024 x 256 by 256 x 1024: the first may
// wake the BLAS's threads.
double blasMultiplyAddsPerSecond()
{
    const std::size_t rows = 1024, inner = 256;
    std::vector<double> A, B, C;
    try {
        A.assign(rows * inner, 0.5);
        B.assign(inner * rows, 0.25);
        C.resize(rows * rows);
    } catch (const std::bad_alloc&) {
        return 0.0;
    }
    double best = 0.0;
    for (int round = 0; round < 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        gemm('T', 'N', rows, rows, inner, A.data(), inner, B.data(), inner, 0.0, C.data(), rows);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(rows * rows * inner) / std::max(seconds, 1e-9));
    }
    return best;
}

}  // namespace ising
