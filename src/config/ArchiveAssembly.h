#pragma once
// Turns the archive items of a settings file into the settings area of the archive library: the
// meter-count block and one archive block per archive.

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace quillon {

class CPrompter;

struct _VRX_Arch {
    std::uint32_t blockCount = 0;
    std::uint32_t length = 0;      // L, the length of the block list
    std::uint64_t memoryNeed = 0;  // archive data bytes the archives need (64 bits: 128 archives can pass 4 GB)
    std::vector<std::uint8_t> blocks;

    virtual ~_VRX_Arch() = default;
    // u16 L, u8 block count, the block list, padded to whole 256-byte units.
    std::vector<std::uint8_t> SettingsImage() const;
};

inline constexpr std::uint32_t kMaxNumRecs = 65535;

bool AddArchiveBlock(_VRX_Arch& arch, std::uint32_t time0, std::uint32_t rptPar, std::uint32_t rptSampPar,
                     std::uint32_t numRecs, const std::vector<std::uint8_t>& orderNumbers,
                     const std::vector<std::uint8_t>& meterValueCounts, unsigned meterCount);

// Assembles `first` and every ArchItem after it. On failure `error` holds the message; a meter
// configuration fault has already been shown through the prompter.
bool AssembleArchiveSettings(std::string& error, std::vector<std::string>* descriptions, _VRX_Arch& arch,
                             pugi::xml_node first, CPrompter& prompter);

}  // namespace quillon
