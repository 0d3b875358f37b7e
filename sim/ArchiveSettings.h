#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plcsim {

// One archive as the settings describe it.
struct ArchiveSetup {
    std::uint32_t time0 = 0;
    std::uint32_t rptPar = 0;
    std::uint32_t rptSampPar = 0;
    std::uint32_t numRecs = 0;
    std::vector<std::uint8_t> orderNumbers;      // gateway item index of each value slot
    std::vector<std::uint8_t> meterValueCounts;  // values of each meter with values; empty: from the gateway
};

// The settings as the library sees them: the meter count of the first archive's configuration
// (the change ring has 100 bytes per meter) and the archives.
struct ArchiveSettings {
    std::uint8_t meterCount = 0;
    std::vector<ArchiveSetup> archives;

    // The settings image as the PC uploads it, without padding: u16 L, u8 archive count, then the
    // block list (the 4-byte meter-count block, one archive block of 22 + c + n bytes each).
    // A meterCount of 0 and empty value counts are filled in from the gateway's meters.
    static std::vector<std::uint8_t> Image(ArchiveSettings settings);

    // Reads a block list of L bytes that must hold exactly `archiveCount` archive blocks. With
    // `descriptors` each archive block carries 14 bytes per meter between the value counts and the
    // order numbers (the run-time list of the ordinary family). Nothing, and `why`, when malformed.
    static std::optional<ArchiveSettings> Parse(const std::vector<std::uint8_t>& list, unsigned archiveCount,
                                                bool descriptors, std::string& why);
};

// Values per meter with values, in meter order, for the given gateway items (consecutive items of
// one meter count together).
std::vector<std::uint8_t> MeterValueCounts(const std::vector<std::uint8_t>& orderNumbers);
// The gateway meters (indexes) of an archive's values, one per meter with values, in order.
std::vector<int> MetersOf(const std::vector<std::uint8_t>& orderNumbers);

}  // namespace plcsim
