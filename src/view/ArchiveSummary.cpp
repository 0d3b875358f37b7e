/*
 * Builds the at-a-glance summary of a loaded archive and renders it as tab-separated text. The
 * constructor that takes pre-summed columns fills the row count, the first and last time and ID,
 * the period and burst derived from the ID/time sequence, and the gaps between neighbouring rows.
 * The one-argument constructor delegates to it first and then sums every non-time value column
 * itself. Text combines these fields with the path, problems and column descriptions of the data
 * it is given, indexing that data's columns by summary position.
 */
#include "view/ArchiveSummary.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

namespace quillon::view {

namespace {

// Problems the text lists one by one; the rest are counted.
constexpr std::size_t kListedProblems = 100;

// The archive's period and burst, from the records' own rhythm: for k = 1, 2, … the commonest time
// from a record to the k-th after it (over runs of consecutive IDs going forward in time). The
// first k that most windows share is the records per period: a plain archive has k = 1; one that
// samples in bursts of k records repeats its pattern only every k records. Steps across missing
// records or back in time say nothing about the period.
struct Rhythm {
    // The defaults describe an archive with no rhythm found: period 0, one record per burst, no
    // step within a burst.
    std::uint32_t period = 0, burstRecords = 1, burstStep = 0;
};

// Example: bursts of 3 records 10 s apart every 900 s. At k=1 the step 10 holds only two thirds of
// the windows. At k=2 neither 20 nor 890 reaches 80 %. At k=3 every window spans 900, so period is
// 900, burstRecords 3, and burstStep 10.
Rhythm RhythmOf(const CArchiveData& data) {
    constexpr std::size_t kMaxBurst = 16;
    const std::size_t rows = data.Rows();
    Rhythm best;
    for (std::size_t k = 1; k <= kMaxBurst && k < rows; ++k) {
        std::unordered_map<std::uint32_t, std::size_t> spans;
        std::size_t windows = 0;
        for (std::size_t r = k; r < rows; ++r) {
            // The uint16_t cast lets IDs wrap, so ID 65535 followed one row later by ID 0 still
            // counts as a k=1 window.
            if (data.times[r] <= data.times[r - k] ||
                data.ids[r] != static_cast<std::uint16_t>(data.ids[r - k] + k))
                continue;
            ++spans[data.times[r] - data.times[r - k]], ++windows;
        }
        std::uint32_t common = 0;
        std::size_t most = 0;
        for (const auto& [span, n] : spans)
            if (n > most || (n == most && span < common)) common = span, most = n;
        // With no usable window for this k, the search stops and keeps whatever period is already
        // set.
        if (windows == 0) break;
        if (k == 1) best.period = common;  // the fallback: the commonest step
        // Most windows alike (and seen twice at least): this is the rhythm.
        if (most >= 2 && most * 10 >= windows * 8) {
            best.period = common;
            best.burstRecords = static_cast<std::uint32_t>(k);
            break;
        }
    }
    if (best.burstRecords > 1) {
        // Within a burst: the commonest single step.
        std::unordered_map<std::uint32_t, std::size_t> steps;
        for (std::size_t r = 1; r < rows; ++r)
            if (data.times[r] > data.times[r - 1] && data.ids[r] == static_cast<std::uint16_t>(data.ids[r - 1] + 1))
                ++steps[data.times[r] - data.times[r - 1]];
        std::size_t most = 0;
        for (const auto& [step, n] : steps)
            if (n > most || (n == most && step < best.burstStep)) best.burstStep = step, most = n;
    }
    return best;
}

void FindGaps(const CArchiveData& data, std::uint32_t period, std::vector<ArchiveGap>& gaps) {
    for (std::size_t r = 1; r < data.Rows(); ++r) {
        const std::uint16_t a = data.ids[r - 1], b = data.ids[r];
        const std::uint32_t ta = data.times[r - 1], tb = data.times[r];
        // This is an unsigned 16-bit difference. IDs 10 then 14 give 3. IDs 65535 then 1 give 1
        // (ID 0) across the wrap. IDs 100 then 50 give 65485, which the 0x8000 test reads as the
        // ID going back.
        const auto missing = static_cast<std::uint16_t>(b - a - 1);
        const ArchiveGap gap{GapKind::MissingIds, r, a, b, ta, tb, missing};
        // Each row pair yields at most one gap, checked in this order: time back, ID back, missing
        // IDs, long step.
        if (tb <= ta) {
            gaps.push_back(gap);
            gaps.back().kind = GapKind::TimeBack;
        } else if (missing >= 0x8000) {
            gaps.push_back(gap);
            gaps.back().kind = GapKind::IdBack;
            gaps.back().missingIds = 0;
        } else if (missing != 0) {
            gaps.push_back(gap);
        } else if (period != 0 && tb - ta > period) {
            gaps.push_back(gap);
            gaps.back().kind = GapKind::LongStep;
        }
    }
}

}  // namespace

// The delegation computes rows, rhythm and gaps with an empty column list, which is then resized
// and filled here, passing each value's row index.
CArchiveSummary::CArchiveSummary(const CArchiveData& data) : CArchiveSummary(data, {}) {
    columns.resize(data.values.size());
    for (std::size_t c = 0; c < data.values.size(); ++c) {
        // Date-time columns keep a summary with count 0 and kNoValue in min, max and last.
        if (c < data.columns.size() && data.columns[c].IsDateTime()) continue;  // times, not measurements
        const auto& v = data.values[c];
        for (std::size_t r = 0; r < v.size(); ++r) columns[c].Add(v[r], r);
    }
}

CArchiveSummary::CArchiveSummary(const CArchiveData& data, std::vector<ColumnSummary> summed)
    : rows(data.Rows()), problems(data.problemCount), columns(std::move(summed)) {
    // With no rows, the first and last time and ID stay 0.
    if (rows) {
        firstTime = data.times[0];
        lastTime = data.times[rows - 1];
        firstId = data.ids[0];
        lastId = data.ids[rows - 1];
    }
    const Rhythm rhythm = RhythmOf(data);
    period = rhythm.period;
    burstRecords = rhythm.burstRecords;
    burstStep = rhythm.burstStep;
    FindGaps(data, period, gaps);
}

// Example: 90061 s gives 1 day and a rest of 3661, so the result is "1 d 1:01:01". Below a day,
// only the clock part is returned.
std::string DurationText(std::uint32_t seconds) {
    const std::uint32_t days = seconds / 86400, rest = seconds % 86400;
    const std::string clock = fmt::format("{}:{:02}:{:02}", rest / 3600, rest / 60 % 60, rest % 60);
    return days ? fmt::format("{} d {}", days, clock) : clock;
}

std::string GapText(const ArchiveGap& gap, std::uint32_t period) {
    switch (gap.kind) {
    case GapKind::MissingIds:
        // The ID arithmetic is cast back to uint16_t so the range wraps like the IDs do: after
        // 65535 comes 0.
        if (gap.missingIds == 1) return fmt::format("chybí ID {}", static_cast<std::uint16_t>(gap.idBefore + 1));
        return fmt::format("chybí ID {}–{} ({})", static_cast<std::uint16_t>(gap.idBefore + 1),
                           static_cast<std::uint16_t>(gap.idAfter - 1), gap.missingIds);
    case GapKind::LongStep:
        return fmt::format("krok {} místo {}", DurationText(gap.timeAfter - gap.timeBefore), DurationText(period));
    case GapKind::IdBack: return "ID jde zpět";
    // TimeBack leaves the switch and takes the return below.
    case GapKind::TimeBack: break;
    }
    return "čas jde zpět";
}

std::string CArchiveSummary::Text(const CArchiveData& data) const {
    std::string out = fmt::format("soubor\t{}\nřádky\t{}\n", data.path.string(), rows);
    if (rows) {
        out += fmt::format("od\t{}\tID {}\n", FormatViewTime(firstTime), firstId);
        out += fmt::format("do\t{}\tID {}\n", FormatViewTime(lastTime), lastId);
    }
    out += fmt::format("perioda\t{}\n", period ? DurationText(period) : "-");
    if (burstRecords > 1) out += fmt::format("dávka\t{} × {}\n", burstRecords, DurationText(burstStep));
    out += fmt::format("mezery\t{}\n", gaps.size());
    for (const ArchiveGap& g : gaps)
        out += fmt::format("\tID {}–{}\t{} – {}\t{}\n", g.idBefore, g.idAfter, FormatViewTime(g.timeBefore),
                           FormatViewTime(g.timeAfter), GapText(g, period));
    out += fmt::format("problémy\t{}\n", problems);
    // The count shown comes from problems, which can be larger than the entries kept in
    // data.problems. Only the first kListedProblems of those are written, and the remainder is
    // reported as a number.
    const std::size_t listed = std::min(data.problems.size(), kListedProblems);
    for (std::size_t i = 0; i < listed; ++i)
        out += fmt::format("\třádek {}, sloupec {}: {}\n", data.problems[i].line, data.problems[i].column,
                           data.problems[i].text);
    if (problems > listed) out += fmt::format("\t… a dalších {}\n", problems - listed);
    out += fmt::format("sloupce\t{}\n", columns.size());
    out += "\tč.\tpopis\tjednotka\tmin\tmax\tposlední\n";
    // Columns are numbered from 1 in the text.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnSummary& s = columns[c];
        out += fmt::format("\t{}\t{}\t{}\t{}\t{}\t{}\n", c + 1, data.columns[c].SeriesName(), data.columns[c].unit,
                           FormatViewValue(s.min), FormatViewValue(s.max), FormatViewValue(s.last));
    }
    return out;
}

}  // namespace quillon::view
