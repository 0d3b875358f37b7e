#pragma once
// What an archive holds at a glance: its rows, the time span, the archive's period, the gaps
// (missing record IDs, steps longer than the period, time going back) and per value column its
// minimum, maximum and last value; the rows and cells that do not read.

#include <cstdint>
#include <string>
#include <vector>

#include "view/ArchiveData.h"
#include "view/ColumnSummary.h"

namespace quillon::view {

enum class GapKind {
    MissingIds,  // record IDs between two rows are missing (IDs wrap from 65535 to 0)
    LongStep,    // the time step between two rows is longer than the period
    TimeBack,    // the time goes back (or stands) from one row to the next
    IdBack,      // the ID goes back while the time goes on (the archive started anew)
};

// Between the rows `row - 1` and `row`.
struct ArchiveGap {
    GapKind kind;
    std::size_t row;
    std::uint16_t idBefore, idAfter;
    std::uint32_t timeBefore, timeAfter;
    std::uint32_t missingIds;  // IDs missing between the two rows
};

class CArchiveSummary {
public:
    explicit CArchiveSummary(const CArchiveData& data);
    // Of the rows' IDs and times in `data` (its values not kept) and its columns summed up as read.
    CArchiveSummary(const CArchiveData& data, std::vector<ColumnSummary> columns);

    std::size_t rows = 0;
    std::uint32_t firstTime = 0, lastTime = 0;
    std::uint16_t firstId = 0, lastId = 0;
    // The archive's period, found from the records' rhythm: an archive that samples in bursts of
    // several records a period repeats its pattern every burst (its period is not the longest
    // step between two records); 0 below two rows. The burst: records per period and the step
    // between them (1 and 0 for a plain archive).
    std::uint32_t period = 0;
    std::uint32_t burstRecords = 1, burstStep = 0;
    std::vector<ArchiveGap> gaps;
    std::size_t problems = 0;  // rows and cells that do not read (CArchiveData::problems)
    std::vector<ColumnSummary> columns;

    // The summary as `quillon-cli view --summary` prints it.
    std::string Text(const CArchiveData& data) const;
};

// One line about a gap: "chybí ID 12–14 (3)", "krok 2:00:00 místo 0:15:00", "čas jde zpět".
std::string GapText(const ArchiveGap& gap, std::uint32_t period);
// A duration as "[D d ]H:MM:SS".
std::string DurationText(std::uint32_t seconds);

}  // namespace quillon::view
