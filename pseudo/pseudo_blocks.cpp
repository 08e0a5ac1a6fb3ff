// How the rows of the states fall into chunks and pieces, and a piece's
// states and weights read into doubles.
#include "pseudo_internal.h"

#include <algorithm>
#include <cstdint>

namespace ising {
namespace pseudo {

namespace {

// A chunk holds about 2^21 entries (16 MiB of doubles an array), and at
// least 256 rows: each of its two products is then large enough for the
// BLAS's threads, and X'R's inner dimension long enough for its rate.
constexpr std::size_t chunkEntries = std::size_t{1} << 21;
constexpr std::size_t leastChunkRows = 256;
// A piece of the elementwise work: 256 rows, whose columns of scratch stay
// in the first-level cache.
constexpr std::size_t pieceRowCount = 256;

}  // namespace

Layout layoutOf(std::size_t rows, std::size_t n)
{
    Layout layout{rows, n, 0, 0, pieceRowCount, 0};
    layout.chunkRows = std::max(leastChunkRows, chunkEntries / std::max<std::size_t>(n, 1));
    layout.chunkRows = std::min(layout.chunkRows, std::max<std::size_t>(rows, 1));
    layout.chunks = (rows + layout.chunkRows - 1) / layout.chunkRows;
    layout.piecesPerChunk = (layout.chunkRows + pieceRowCount - 1) / pieceRowCount;
    return layout;
}

ItemRange rowsOfChunk(const Layout& layout, std::size_t chunk)
{
    const std::size_t begin = chunk * layout.chunkRows;
    return {begin, std::min(layout.rows, begin + layout.chunkRows)};
}

ItemRange rowsOfPiece(const Layout& layout, std::size_t chunkCount, std::size_t piece)
{
    const std::size_t begin = std::min(chunkCount, piece * layout.pieceRows);
    return {begin, std::min(chunkCount, begin + layout.pieceRows)};
}

namespace {

// Column j's rows [begin, end) as doubles; false at an entry outside the
// coding.  `spin` maps a stored value to -1/+1 and `inCoding` tells the
// values of the coding; both without branches, so that the loop runs in
// vector registers whatever the states.
template <class Stored, class Spin, class InCoding>
bool loadColumns(const Stored* states, const PseudoData& data, std::size_t begin, std::size_t end, double* X,
                 std::size_t ld, Spin spin, InCoding inCoding)
{
    const std::size_t count = end - begin;
    bool allInCoding = true;
    for (std::size_t j = 0; j < data.n; ++j) {
        const Stored* column = states + j * data.rows + begin;
        double* out = X + j * ld;
        unsigned outside = 0;
        for (std::size_t i = 0; i < count; ++i) {
            outside |= static_cast<unsigned>(!inCoding(column[i]));
            out[i] = spin(column[i]);
        }
        allInCoding = allInCoding && outside == 0;
    }
    return allInCoding;
}

}  // namespace

bool loadStates(const PseudoData& data, std::size_t begin, std::size_t end, double* X, std::size_t ld)
{
    switch (data.storage) {
    case StateStorage::int8PlusMinus:
        return loadColumns(
            static_cast<const std::int8_t*>(data.states), data, begin, end, X, ld,
            [](std::int8_t v) { return static_cast<double>(v); },
            [](std::int8_t v) { return (v == 1) | (v == -1); });
    case StateStorage::bytesZeroOne:
        return loadColumns(
            static_cast<const std::uint8_t*>(data.states), data, begin, end, X, ld,
            [](std::uint8_t v) { return static_cast<double>(2 * static_cast<int>(v) - 1); },
            [](std::uint8_t v) { return v <= 1; });
    case StateStorage::doublePlusMinus:
        return loadColumns(
            static_cast<const double*>(data.states), data, begin, end, X, ld, [](double v) { return v; },
            [](double v) { return (v == 1.0) | (v == -1.0); });
    }
    return false;
}

void loadWeights(const PseudoData& data, double total, std::size_t begin, std::size_t end, double* w)
{
    for (std::size_t i = begin; i < end; ++i)
        w[i - begin] = data.weights ? data.weights[i] / total : 1.0 / total;
}

}  // namespace pseudo
}  // namespace ising
