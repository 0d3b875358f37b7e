#pragma once
// A series thinned for a chart of a given width: per pixel column the rows with the smallest and
// the largest value, in row order, so every peak and dip stays visible however many rows fall
// into one pixel. Rows without a number are skipped. Where the file's time goes back (a PLC clock
// set back), the rows after it are a run of their own, thinned on their own: no row is lost.

#include <cstdint>
#include <vector>

#include "view/ArchiveData.h"
#include "view/ExtremesIndex.h"

namespace quillon::view {

struct SeriesPoint {
    std::uint32_t time;
    double value;
    std::size_t row;
    bool newRun = false;  // the first point after the file's time went back: no line leads to it
};

class CDecimator {
public:
    // The points of `values` at `times` between `from` and `to` (inclusive) for `pixels` columns;
    // the last row before and the first after the range come along so that the line reaches the
    // edges. `index`, when given, is the CExtremesIndex of `values`.
    static std::vector<SeriesPoint> Decimate(const CChunkedColumn<std::uint32_t>& times,
                                             const CChunkedColumn<double>& values, std::uint32_t from,
                                             std::uint32_t to, unsigned pixels,
                                             const CExtremesIndex* index = nullptr);
    // The same with the runs known: `runStarts` are the rows where the time goes back, as RunStarts
    // finds them. A chart finds them once per archive, not at each redraw of each series.
    static std::vector<SeriesPoint> Decimate(const CChunkedColumn<std::uint32_t>& times,
                                             const CChunkedColumn<double>& values, std::uint32_t from,
                                             std::uint32_t to, unsigned pixels, const CExtremesIndex* index,
                                             const std::vector<std::size_t>& runStarts);
    // The rows whose time is before the time of the row above them, in order.
    static std::vector<std::size_t> RunStarts(const CChunkedColumn<std::uint32_t>& times);
};

}  // namespace quillon::view
