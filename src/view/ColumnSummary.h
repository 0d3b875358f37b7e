#pragma once
// A value column at a glance: how many cells hold a number, the smallest, the largest (the first
// row of each) and the last one. Parts of a file read apart are merged in order.

#include <cstddef>

#include "view/ArchiveData.h"

namespace quillon::view {

struct ColumnSummary {
    std::size_t count = 0;  // cells with a number
    double min = kNoValue, max = kNoValue, last = kNoValue;
    std::size_t minRow = 0, maxRow = 0;

    void Add(double x, std::size_t row) {
        if (x != x) return;
        if (count == 0 || x < min) min = x, minRow = row;
        if (count == 0 || x > max) max = x, maxRow = row;
        last = x;
        ++count;
    }
    // The summary of the rows that follow, whose first row is `firstRow`.
    void Append(const ColumnSummary& later, std::size_t firstRow) {
        if (later.count == 0) return;
        if (count == 0 || later.min < min) min = later.min, minRow = later.minRow + firstRow;
        if (count == 0 || later.max > max) max = later.max, maxRow = later.maxRow + firstRow;
        last = later.last;
        count += later.count;
    }
};

}  // namespace quillon::view
