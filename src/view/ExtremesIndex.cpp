/*
 * Records the row of the smallest and of the largest number in each block of kBlockRows rows, so
 * the decimator reads two rows per whole block.
 */
#include "view/ExtremesIndex.h"

#include <algorithm>
#include <cmath>

namespace quillon::view {

void CExtremesIndex::Build(const CChunkedColumn<double>& values) {
    // Rounded up: 130 rows make three blocks, the last holding rows 128 and 129.
    const std::size_t blocks = (values.size() + kBlockRows - 1) / kBlockRows;
    minRow_.assign(blocks, kNone);
    maxRow_.assign(blocks, kNone);
    for (std::size_t b = 0; b < blocks; ++b) {
        double lo = 0, hi = 0;
        const std::size_t end = std::min(values.size(), (b + 1) * kBlockRows);
        for (std::size_t r = b * kBlockRows; r < end; ++r) {
            const double v = values[r];
            if (std::isnan(v)) continue;
            // Strict comparisons keep the first of equal values; a block holding only NaN keeps
            // kNone in both.
            if (minRow_[b] == kNone || v < lo) minRow_[b] = static_cast<std::uint32_t>(r), lo = v;
            if (maxRow_[b] == kNone || v > hi) maxRow_[b] = static_cast<std::uint32_t>(r), hi = v;
        }
    }
}

}  // namespace quillon::view
