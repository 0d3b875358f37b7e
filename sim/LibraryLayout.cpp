/*
 * Builds the archive library's address layout from the device's memory map, with one fixed scheme
 * for type 65 and one sized from the 0x30000000 space for every other type. A layout is returned
 * only when every space it needs exists and is large enough, so later arithmetic such as archSize
 * cannot underflow.
 */
#include "sim/LibraryLayout.h"

namespace plcsim {

std::optional<LibraryLayout> LibraryLayout::For(const MemoryMap& map, int deviceType) {
    LibraryLayout l;
    if (deviceType == 65) {
        const auto flash = map.ByBase(0x95000000);
        const auto data = map.ByBase(0x30000000);
        const auto ref = map.ByBase(0x23000000);
        // Family 'A' needs the archive flash to exceed its first 4096 bytes, room for the run-time
        // settings copy at 0x600 in the data space, and a full 0x1000-byte reference space.
        if (!flash || flash->size <= 4096 || !data || data->size < 0x600 + 2048 || !ref || ref->size < 0x1000)
            return std::nullopt;
        l.familyA = true;
        l.refAddr = 0x23000000;
        l.dataAddr = 2048;
        l.cfgSize = 2048;
        l.archSize = flash->size - 4096;
        l.cfgWriteAddr = 0x95000000 + 2048;
        l.cfgReadAddr = 0x30000600;
        l.tableAddr = 0x2300003E;
        l.dataBase = 0x95000000;
        l.firstRing = 4096;
        l.memLimit = 0x3FF00;
        l.meterInfoAddr = 0x230001FE;
        // Only the bytes between the table start 0x3E and the meter descriptors at 0x1FE hold
        // entries: 448 / 56 gives 8 archives.
        l.maxArchives = (0x1FE - 0x3E) / 56;
        return l;
    }
    const auto space = map.ByBase(0x30000000);
    if (!space || !map.ByBase(0x24000000)) return std::nullopt;
    l.refAddr = 0x30000040;
    l.dataAddr = 0x100;
    l.cfgSize = 4096;
    l.cfgWriteAddr = l.cfgReadAddr = 0x30000000 + l.dataAddr;
    l.tableAddr = l.dataBase = l.cfgReadAddr + l.cfgSize;
    // The archive table's 128 entries of 56 bytes come first after the data base, so the rings
    // start 7168 bytes past it.
    l.firstRing = 128 * 56;
    l.memLimit = space->size;
    // Guards the subtraction below: for type 49, M = 86608 leaves 86608 - 256 - 4096 - 7168 =
    // 75088 bytes of rings.
    if (l.memLimit <= l.dataAddr + l.cfgSize + l.firstRing) return std::nullopt;
    l.archSize = l.memLimit - l.dataAddr - l.cfgSize - l.firstRing;
    l.memSizeWord = 0x24000158;
    l.maxArchives = 128;
    return l;
}

}  // namespace plcsim
