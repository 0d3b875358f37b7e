#pragma once
// Between reading an archive's header and its records: validate the header, learn the archive's
// meters, parse its CSV file, find by the records' timestamps how many are newer than the file,
// and plan which PLC memory to read.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "readout/ReadoutContext.h"

namespace quillon {

// 1: go on (the plan may be empty: nothing to read); 0: stop this archive.
int CheckArchive(const _archHeader& header, _arch_rdout_struct& rdout, ReadoutContext& ctx);

// How many of the v records (0 = newest) are newer than `lastTime`, probing timestamps with
// `readTime(k, time)`. Failed: no outcome; ReadFailed: a timestamp could not be read.
struct NewRecordSearch {
    enum Outcome { None, All, Found, Failed, ReadFailed } outcome = Failed;
    std::uint32_t newestNew = 0;  // Found: records 0..newestNew are new
    unsigned probes = 0;
};
template <class ReadTime>
NewRecordSearch SearchNewRecords(std::uint32_t v, std::uint32_t lastTime, ReadTime readTime);

// The meter overview shown before the read-out.
std::string MeterOverviewText(const ReadoutContext& ctx, const _archHeader& header, unsigned archiveNumber);

// --- implementation of the template ---

template <class ReadTime>
NewRecordSearch SearchNewRecords(std::uint32_t v, std::uint32_t lastTime, ReadTime readTime) {
    NewRecordSearch r;
    std::vector<std::optional<std::uint32_t>> times(v);  // nullopt: not read yet
    auto timeOf = [&](std::int64_t k, std::uint32_t& t) {
        auto& slot = times[static_cast<std::size_t>(k)];
        if (!slot) {
            std::uint32_t value;
            ++r.probes;
            if (!readTime(static_cast<std::uint32_t>(k), value)) {
                r.outcome = NewRecordSearch::ReadFailed;
                return false;
            }
            slot = value;
        }
        t = *slot;
        return true;
    };
    // A slot that holds no record is not newer than anything: the slots never written lie at the
    // oldest end of the ring, so "newer" still holds for records 0..k and for none after them.
    auto isNew = [&](std::uint32_t t) { return t > lastTime && t < kNoRecordTime; };
    std::uint32_t t0;
    if (v == 0) return r;
    if (!timeOf(0, t0)) return r;
    if (!isNew(t0)) {
        r.outcome = NewRecordSearch::None;
        return r;
    }
    if (v == 1) {
        r.outcome = NewRecordSearch::All;
        return r;
    }
    // Records run from the newest (k = 0, newer than lastTime) to record `hi` (not newer): find
    // the last one that is newer by halving the span between them.
    auto search = [&](std::int64_t hi) {
        std::uint32_t th;
        if (!timeOf(hi, th)) return;
        if (isNew(th)) {
            r.outcome = NewRecordSearch::All;
            return;
        }
        std::int64_t lo = 0;
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            std::uint32_t t;
            if (!timeOf(mid, t)) return;
            if (isNew(t)) lo = mid;
            else hi = mid;
        }
        r.outcome = NewRecordSearch::Found;
        r.newestNew = static_cast<std::uint32_t>(lo);
    };
    std::uint32_t oldest;
    if (!timeOf(v - 1, oldest)) return r;
    if (oldest < kNoRecordTime) {
        search(v - 1);
    } else if (v == 2) {
        r.outcome = NewRecordSearch::Found;
        r.newestNew = 0;
    } else {
        search(v - 2);  // a second slot never written is searched past like the first
    }
    return r;
}

}  // namespace quillon
