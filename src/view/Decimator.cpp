#include "view/Decimator.h"

#include <algorithm>
#include <cmath>

namespace quillon::view {

namespace {

// First row of [lo, hi) whose time is not before `t` (times in order there).
std::size_t LowerBound(const CChunkedColumn<std::uint32_t>& times, std::uint32_t t, std::size_t lo, std::size_t hi) {
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (times[mid] < t) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// One run of rows [runBegin, runEnd) whose times never go back.
void DecimateRun(const CChunkedColumn<std::uint32_t>& times, const CChunkedColumn<double>& values,
                 std::size_t runBegin, std::size_t runEnd, std::uint32_t from, std::uint32_t to, unsigned pixels,
                 const CExtremesIndex* index, std::vector<SeriesPoint>& out) {
    constexpr std::size_t kBlock = CExtremesIndex::kBlockRows;
    const std::size_t n = runEnd;
    const std::size_t first = out.size();
    std::size_t begin = LowerBound(times, from, runBegin, runEnd), end = LowerBound(times, to, runBegin, runEnd);
    while (end < n && times[end] <= to) ++end;
    // One row beyond each edge, the nearest with a number.
    for (std::size_t r = begin; r-- > runBegin;)
        if (!std::isnan(values[r])) {
            out.push_back({times[r], values[r], r});
            break;
        }
    const double span = static_cast<double>(to - from) + 1.0;
    auto bucketOf = [&](std::uint32_t t) {
        if (t <= from) return 0u;
        if (t >= to) return pixels - 1;
        return std::min(pixels - 1, static_cast<unsigned>(static_cast<double>(t - from) * pixels / span));
    };
    // Each pixel column's rows end where the bucket of the time first exceeds it (times are in
    // order within the run): a binary search per column, then a plain scan of its values.
    std::size_t r = begin;
    while (r < end) {
        const unsigned bucket = bucketOf(times[r]);
        std::size_t lo = r + 1, hi = end;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (bucketOf(times[mid]) <= bucket) lo = mid + 1;
            else hi = mid;
        }
        std::size_t minRow = n, maxRow = n;
        double minValue = 0, maxValue = 0;
        // Rows in order, so that of equal values the first is kept: the ones before the first
        // whole block, the extremes of each whole block, the rest.
        auto consider = [&](std::size_t row) {
            const double v = values[row];
            if (std::isnan(v)) return;
            if (minRow == n || v < minValue) minRow = row, minValue = v;
            if (maxRow == n || v > maxValue) maxRow = row, maxValue = v;
        };
        if (index) {
            for (; r < lo && r % kBlock; ++r) consider(r);
            for (; r + kBlock <= lo; r += kBlock) {
                const std::size_t block = r / kBlock;
                if (index->MinRow(block) == CExtremesIndex::kNone) continue;
                const std::size_t a = std::min(index->MinRow(block), index->MaxRow(block));
                const std::size_t b = std::max(index->MinRow(block), index->MaxRow(block));
                consider(a);
                consider(b);
            }
        }
        for (; r < lo; ++r) consider(r);
        if (minRow == n) continue;
        const std::size_t a = std::min(minRow, maxRow), b = std::max(minRow, maxRow);
        out.push_back({times[a], values[a], a});
        if (b != a) out.push_back({times[b], values[b], b});
    }
    for (std::size_t k = end; k < n; ++k)
        if (!std::isnan(values[k])) {
            out.push_back({times[k], values[k], k});
            break;
        }
    if (out.size() > first && runBegin > 0) out[first].newRun = true;
}

}  // namespace

std::vector<SeriesPoint> CDecimator::Decimate(const CChunkedColumn<std::uint32_t>& times,
                                              const CChunkedColumn<double>& values, std::uint32_t from,
                                              std::uint32_t to, unsigned pixels, const CExtremesIndex* index) {
    return Decimate(times, values, from, to, pixels, index, RunStarts(times));
}

std::vector<std::size_t> CDecimator::RunStarts(const CChunkedColumn<std::uint32_t>& times) {
    std::vector<std::size_t> starts;
    for (std::size_t r = 1; r < times.size(); ++r)
        if (times[r] < times[r - 1]) starts.push_back(r);
    return starts;
}

std::vector<SeriesPoint> CDecimator::Decimate(const CChunkedColumn<std::uint32_t>& times,
                                              const CChunkedColumn<double>& values, std::uint32_t from,
                                              std::uint32_t to, unsigned pixels, const CExtremesIndex* index,
                                              const std::vector<std::size_t>& runStarts) {
    constexpr std::size_t kBlock = CExtremesIndex::kBlockRows;
    if (index && index->Blocks() * kBlock < values.size()) index = nullptr;
    std::vector<SeriesPoint> out;
    const std::size_t n = std::min(times.size(), values.size());
    if (n == 0 || to < from || pixels == 0) return out;
    // The runs between the places where time goes back. (The index serves each run: only blocks
    // that lie wholly within a pixel column's rows of one run are taken from it.)
    std::size_t runBegin = 0;
    for (const std::size_t start : runStarts) {
        if (start >= n) break;
        DecimateRun(times, values, runBegin, start, from, to, pixels, index, out);
        runBegin = start;
    }
    DecimateRun(times, values, runBegin, n, from, to, pixels, index, out);
    return out;
}

}  // namespace quillon::view
