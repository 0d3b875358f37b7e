#pragma once
#include <cstdint>
#include <optional>

namespace plcsim {

// When an archive records. Records fall due at Time0 and then by RptPar:
//   bits 30-31 kind: 0 once, 1 every `period` seconds, 2 on the same day and time every `period`
//   months (a day the month lacks becomes its last day); bits 0-29 the period. Kind 3, and a
//   period of 0, record once.
// After each main sample RptSampPar adds a burst: bits 27-31 the number of extra samples, bits
// 0-26 their interval in seconds; a burst ends early where the next main sample falls due.
// Nothing is due before Time0 or after 2^32 - 1.
class ArchiveSchedule {
public:
    ArchiveSchedule(std::uint32_t time0, std::uint32_t rptPar, std::uint32_t rptSampPar);

    // The first time at or after t at which a record falls due; nothing when none is left.
    std::optional<std::uint32_t> NextAt(std::uint32_t t) const;

private:
    std::optional<std::uint32_t> Main(std::uint64_t k) const;  // the k-th main sample
    std::uint64_t LastMainAtOrBefore(std::uint32_t t) const;   // t >= time0

    std::uint32_t time0_;
    unsigned kind_;  // 0 once, 1 seconds, 2 months
    std::uint32_t period_;
    unsigned bursts_;
    std::uint32_t burstInterval_;
};

}  // namespace plcsim
