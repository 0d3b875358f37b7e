#pragma once

#include <cstdint>
#include <vector>

#include "view/ChunkedColumn.h"

namespace quillon::view {

// Per block of rows, the rows of its smallest and largest value: a pixel column that spans many
// blocks looks at two rows of each instead of every row, so a million rows redraw at once.
class CExtremesIndex {
public:
    static constexpr std::size_t kBlockRows = 64;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;  // a block without any number

    void Build(const CChunkedColumn<double>& values);
    std::size_t Blocks() const { return minRow_.size(); }
    std::uint32_t MinRow(std::size_t block) const { return minRow_[block]; }
    std::uint32_t MaxRow(std::size_t block) const { return maxRow_[block]; }

private:
    std::vector<std::uint32_t> minRow_, maxRow_;
};

}  // namespace quillon::view
