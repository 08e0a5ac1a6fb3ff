// Slices of the three-way split: the fingerprint that tells the parts of
// different models apart, and the merge of all parts into the whole.
#include "split_gauge.h"

#include <algorithm>
#include <cmath>

namespace ising {

// Hashes the raw bytes of W and then b, so equality is bitwise: 0.0 and -0.0 give different texts.
// The caller's 17 chars take 16 hex digits and the terminator.
void splitModelFingerprint(const IsingModel& model, char text[17])
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const double* v, std::size_t count) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v);
        for (std::size_t i = 0; i < count * sizeof(double); ++i) {
            // XOR comes before the multiply, which wraps modulo 2^64; swapping the two changes
            // every text.
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    const std::size_t n = static_cast<std::size_t>(model.n);
    add(model.W, n * n);
    add(model.b, n);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
        text[i] = digits[(hash >> (60 - 4 * i)) & 15u];
    text[16] = '\0';
}

// Moments need both DW and Db; with either null, only log Z is computed and neither is written.
double mergeSplitSlices(const SplitGroups& groups, int n, const SplitResult* slices, std::size_t count,
                        double* DW, double* Db)
{
    const bool moments = DW != nullptr && Db != nullptr;
    const int products = moments ? splitProductsForMoments : splitProductsForLogZ;
    double top[3] = {split::negativeInfinity, split::negativeInfinity, split::negativeInfinity};
    double mass[3] = {0.0, 0.0, 0.0};
    for (int p = 0; p < products; ++p) {
        // The maximum is found first so that weights stay at most 1: log masses 1000 and 999 give
        // 1 and 0.368, where exp(1000) would overflow.
        for (std::size_t i = 0; i < count; ++i)
            top[p] = std::max(top[p], slices[i].logMass[p]);
        for (std::size_t i = 0; i < count; ++i)
            mass[p] += std::exp(slices[i].logMass[p] - top[p]);
    }
    // Product 0 alone gives log Z, with or without moments.
    const double logZ = top[0] + std::log(mass[0]);
    if (!moments)
        return logZ;
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t j = 0; j < size; ++j)
        for (std::size_t k = 0; k < size; ++k) {
            const bool single = j == k;
            const int p = single ? splitSpinOwner(groups, static_cast<int>(j))
                                 : splitPairOwner(groups, static_cast<int>(j), static_cast<int>(k));
            double sum = 0.0, sumDb = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                // The same weights as in mass[p], making the quotient a weighted mean: entries 0.5
                // and -0.5 under weights 1 and 0.368 give 0.316 / 1.368 = 0.231.
                const double w = std::exp(slices[i].logMass[p] - top[p]);
                sum += w * slices[i].DW[j + k * size];
                if (single)
                    sumDb += w * slices[i].Db[j];
            }
            DW[j + k * size] = sum / mass[p];
            if (single)
                Db[j] = sumDb / mass[p];
        }
    return logZ;
}

}  // namespace ising
