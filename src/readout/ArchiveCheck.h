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
// `readTime(k, time)`. nullopt when the search fails (a read failed or no outcome).
struct NewRecordSearch {
    enum Outcome { None, All, Found, Failed } outcome = Failed;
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
            if (!readTime(static_cast<std::uint32_t>(k), value)) return false;
            slot = value;
        }
        t = *slot;
        return true;
    };
    std::uint32_t t0;
    if (v == 0) return r;
    if (!timeOf(0, t0)) return r;
    if (lastTime >= t0) {
        r.outcome = NewRecordSearch::None;
        return r;
    }
    if (v == 1) {
        r.outcome = NewRecordSearch::All;
        return r;
    }
    auto search = [&](std::int64_t k) {
        std::uint32_t tk;
        if (!timeOf(k, tk)) return;
        if (lastTime < tk) {
            r.outcome = NewRecordSearch::All;
            return;
        }
        const std::int64_t hi = k;
        k = std::max<std::int64_t>(1, k / 2);
        std::int64_t step = k;
        std::int64_t rounds = 0;
        for (;;) {
            std::uint32_t t;
            if (!timeOf(k, t)) return;
            std::int64_t newStep;
            if (t == lastTime) {
                k = k - 1;
                newStep = 1;
            } else if (t < lastTime) {
                newStep = std::max<std::int64_t>(1, (step + 1) / 2);
                k = k - newStep;
            } else {
                if (step == 1) {
                    r.outcome = NewRecordSearch::Found;
                    r.newestNew = static_cast<std::uint32_t>(k);
                    return;
                }
                newStep = std::max<std::int64_t>(1, (step + 1) / 2);
                k = k + newStep;
            }
            ++rounds;
            if (k < 0 || k > hi || rounds > hi) return;
            step = newStep;
        }
    };
    std::uint32_t oldest;
    if (!timeOf(v - 1, oldest)) return r;
    if (oldest < kNoRecordTime) {
        search(v - 1);
    } else if (v == 2) {
        r.outcome = NewRecordSearch::Found;
        r.newestNew = 0;
    } else {
        std::uint32_t second;
        if (!timeOf(v - 2, second)) return r;
        if (second < kNoRecordTime) search(v - 2);
    }
    return r;
}

}  // namespace quillon
