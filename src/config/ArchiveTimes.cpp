/*
 * Validates the archive-timing fields of an ArchiveTimesRequest in a fixed order and packs them
 * into three output words. The main period is read for the chosen mode and checked against zero
 * and the caller's smallest interval. The optional repetition block is then checked against its
 * own limits and against the main period. The first failing check puts a Czech message in error
 * and returns false, leaving Time0, RptPar and RptSampPar untouched, because only full success
 * writes them.
 */
#include "config/ArchiveTimes.h"

#include <fmt/format.h>

#include "readout/PlcTime.h"
#include "support/NumberText.h"

namespace quillon {

namespace {

// True only when the whole text reads as an unsigned number, with nothing left over (stopChar 0)
// and a value no greater than max; value is written only then.
bool ReadCount(const std::string& text, std::uint32_t max, std::uint32_t& value) {
    NumberText n = ReadNumber(text);
    if (!n.unsignedOk || n.stopChar != 0 || n.magnitude > max) return false;
    value = static_cast<std::uint32_t>(n.magnitude);
    return true;
}

}  // namespace

bool EncodeArchiveTimes(ArchiveTimesRequest& r, std::string& error) {
    using Mode = ArchiveTimesRequest::Mode;
    std::uint32_t kind = 0, period = 0, count;
    auto rangeError = [&](const char* unit, unsigned max) {
        error = fmt::format("Zadaný počet '{}' u intervalu archivace není hodnota z rozsahu {} až {}.", unit, 0, max);
        return false;
    };
    switch (r.mode) {
        case Mode::Interval:
            if (!ReadCount(r.days, 2190, count)) return rangeError("dnů", 2190);
            // Total seconds: days "1" with 2 hours gives 86400 + 7200 = 93600. Kind 1 marks a
            // period in seconds.
            period = count * 86400 + r.intervalHours * 3600 + r.intervalMinutes * 60 + r.intervalSeconds;
            kind = 1;
            break;
        case Mode::Months:
            if (!ReadCount(r.months, 72, count)) return rangeError("mesíců", 72);
            // Months keep the raw count under kind 2, so the smallest-interval check below, which
            // applies only to kind 1, is skipped for them.
            period = count;
            kind = 2;
            break;
        case Mode::Weeks:
            if (!ReadCount(r.weeks, 312, count)) return rangeError("týdnů", 312);
            period = count * 604800;
            kind = 1;
            break;
        // Once leaves kind and period at 0, which skips both period checks and gives RptPar 0.
        case Mode::Once: break;
    }
    if (kind != 0 && period == 0) {
        error = "Interval archivace je nastaven na 0 sekund.";
        return false;
    }
    if (kind == 1 && period <= r.smallestMainInterval) {
        error = fmt::format("Interval archivace nemůže být menší nebo roven {} sekund.", r.smallestMainInterval);
        return false;
    }
    const std::uint32_t time0 = MakePlcTime(r.year, r.month, r.day, r.hour, r.minute, r.second);
    std::uint32_t repetitions = 0, repetitionInterval = 0;
    if (r.repeat) {
        std::uint32_t days;
        if (!ReadCount(r.repetitionDays, 47, days)) {
            error = fmt::format("Pocet dnů intervalu zopakování archivace není hodnota z rozsahu {} až {}.", 0, 47);
            return false;
        }
        repetitionInterval = days * 86400 + r.repetitionHours * 3600 + r.repetitionMinutes * 60 + r.repetitionSeconds;
        // At least one repetition is required whenever repeat is set.
        if (!ReadCount(r.repetitionCount, 31, repetitions) || repetitions < 1) {
            error = fmt::format("Pocet zopakování archivace není hodnota z rozsahu {} až {}.", 1, 31);
            return false;
        }
        if (repetitionInterval <= r.smallestRepetitionInterval) {
            error = r.smallestRepetitionInterval == 0
                        ? std::string("Intrerval zopakování archivace je nastaven na 0 sekund.")
                        : fmt::format("Intrerval zopakování archivace nemůže být menší nebo roven {} sekund.",
                                      r.smallestRepetitionInterval);
            return false;
        }
        if (kind != 0) {
            // For the comparison a kind-2 period becomes seconds: a count of 1 counts as 2419200,
            // 2 as 5097600, and larger counts as count × 2592000. The value is 64-bit so the
            // product cannot wrap.
            std::uint64_t main = kind == 1 ? period : period == 1 ? 2419200 : period == 2 ? 5097600 : period * 2592000ull;
            // All repetitions plus the smallest main interval must fit strictly inside the main
            // period: 3 repetitions of 600 s with a limit of 59 need main > 1859.
            if (!(main > std::uint64_t{repetitions} * repetitionInterval + r.smallestMainInterval)) {
                error = fmt::format(
                    "Interval všech zopakování archivace a zvětšený o {} sekund je delší než hlavní interval archivace.",
                    r.smallestMainInterval);
                return false;
            }
        }
    }
    r.Time0 = time0;
    // Kind goes in bits 30–31 above the period, e.g. (1 << 30) + 93600; the repetition count
    // likewise sits from bit 27 up, above the repetition interval.
    r.RptPar = (kind << 30) + period;
    r.RptSampPar = (repetitions << 27) + repetitionInterval;
    return true;
}

}  // namespace quillon
