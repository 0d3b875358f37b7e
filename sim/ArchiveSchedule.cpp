/*
 * Works out when an archive's records fall due from its start time and two packed repeat words.
 * The constructor unpacks kind, period, burst count and burst interval once. NextAt finds the last
 * main sample at or before a time through LastMainAtOrBefore, which steps through Main, then walks
 * that sample's burst.
 */
#include "sim/ArchiveSchedule.h"

#include <algorithm>

#include "sim/PlcCalendar.h"

namespace plcsim {

ArchiveSchedule::ArchiveSchedule(std::uint32_t time0, std::uint32_t rptPar, std::uint32_t rptSampPar)
    : time0_(time0),
      kind_(rptPar >> 30),
      period_(rptPar & 0x3FFFFFFF),
      bursts_(rptSampPar >> 27),
      burstInterval_(rptSampPar & 0x7FFFFFF) {
    // Kind 3 and a zero period both fall back to a single record, so the kind-1 division and the
    // month stepping below never use a zero period.
    if (kind_ == 3 || period_ == 0) kind_ = 0;
    if (burstInterval_ == 0) bursts_ = 0;
}

std::optional<std::uint32_t> ArchiveSchedule::Main(std::uint64_t k) const {
    std::uint64_t t = time0_;
    if (kind_ == 0) {
        if (k > 0) return std::nullopt;
    } else if (kind_ == 1) {
        t += k * period_;
    } else {
        const CivilTime start = BreakDown(time0_);
        const std::uint64_t months = std::uint64_t(start.month - 1) + k * period_;
        // Past 200 years of months no sample exists, which also bounds the search loops in
        // LastMainAtOrBefore.
        if (months / 12 > 200) return std::nullopt;
        CivilTime c = start;
        c.year = start.year + int(months / 12);
        c.month = int(months % 12) + 1;
        // Example: a start on 31 January with a period of 1 gives k = 1 in February, on day
        // min(31, 28 or 29).
        c.day = std::min(start.day, DaysInMonth(c.year, c.month));
        const auto made = MakePlcTime(c);
        if (!made) return std::nullopt;
        t = *made;
    }
    if (t > 0xFFFFFFFFull) return std::nullopt;
    return std::uint32_t(t);
}

std::uint64_t ArchiveSchedule::LastMainAtOrBefore(std::uint32_t t) const {
    if (kind_ == 0) return 0;
    if (kind_ == 1) return (t - time0_) / period_;
    const CivilTime a = BreakDown(time0_), b = BreakDown(t);
    const std::int64_t months = std::int64_t(b.year - a.year) * 12 + (b.month - a.month);
    // The month difference divided by the period is only an estimate. The loops move k down while
    // that sample is missing or after t, then up while the next one is still at or before t.
    std::uint64_t k = months > 0 ? std::uint64_t(months) / period_ : 0;
    while (k > 0 && (!Main(k) || *Main(k) > t)) --k;
    while (Main(k + 1) && *Main(k + 1) <= t) ++k;
    return k;
}

std::optional<std::uint32_t> ArchiveSchedule::NextAt(std::uint32_t t) const {
    if (t <= time0_) return time0_;
    const std::uint64_t k = LastMainAtOrBefore(t);
    const auto main = Main(k);
    if (!main) return std::nullopt;
    if (*main == t) return t;
    const auto next = Main(k + 1);
    // Example: main 3600, interval 600, 2 bursts gives 4200 and 4800, unless the next main sample
    // comes first.
    for (unsigned j = 1; j <= bursts_; ++j) {
        const std::uint64_t b = *main + std::uint64_t(j) * burstInterval_;
        if ((next && b >= *next) || b > 0xFFFFFFFFull) break;
        if (b >= t) return std::uint32_t(b);
    }
    return next;
}

}  // namespace plcsim
