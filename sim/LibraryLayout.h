#pragma once
#include <cstdint>
#include <optional>

#include "sim/MemoryMap.h"

namespace plcsim {

// Where the archive library keeps its data, per device family.
//
// Ordinary family (any type but 65), memory of the 0x30000000 space (size M, 86608 for type 49):
//   0x30000040  reference block, 62 bytes
//   0x30000100  settings area (dataAddr 0x100), cfgSize 4096
//   0x30001100  archive table, 128 x 56 bytes; the data base: ring addresses are relative to it
//   +7168       rings, archSize = M - 0x100 - 4096 - 7168 bytes (75088 for type 49)
//   0x24000158  memory-size word: M
// Family 'A' (type 65 with the 261888-byte archive flash):
//   0x23000000  reference block; 0x2300003E archive table (8 entries fit); 0x230001FE meter descriptors
//   0x95000800  settings as uploaded (dataAddr 2048, cfgSize 2048), 0x30000600 their run-time copy
//   0x95001000  rings, archSize 257792; the data base is 0x95000000
struct LibraryLayout {
    bool familyA = false;
    std::uint32_t refAddr = 0;
    std::uint32_t dataAddr = 0;
    std::uint16_t cfgSize = 0;
    std::uint32_t archSize = 0;
    std::uint32_t cfgWriteAddr = 0;
    std::uint32_t cfgReadAddr = 0;
    std::uint32_t tableAddr = 0;
    std::uint32_t dataBase = 0;
    std::uint32_t firstRing = 0;       // relative to dataBase
    std::uint32_t memLimit = 0;
    std::uint32_t memSizeWord = 0;     // 0 for family 'A'
    std::uint32_t meterInfoAddr = 0;   // family 'A' only
    unsigned maxArchives = 0;

    // Nothing when the device lacks the memory the library needs.
    static std::optional<LibraryLayout> For(const MemoryMap& map, int deviceType);
};

}  // namespace plcsim
