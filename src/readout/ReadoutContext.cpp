/*
 * Decodes the library's meter descriptors and reads archive data from the PLC relative to the
 * library's data base. Each read goes through whatever connection the context currently points to.
 * When the data base lies in the archive flash space, a read is widened to whole 256-byte pages
 * and the requested slice is cut back out. Otherwise memory is read exactly as requested.
 */
#include "readout/ReadoutContext.h"

#include "device/KVDev.h"
#include "device/ValueType.h"

namespace quillon {

_archMeterInfo _archMeterInfo::Decode(const std::uint8_t* b) {
    _archMeterInfo m;
    m.flags = b[0];
    m.address = b[1];
    m.medium = b[2];
    m.status = b[3];
    m.baudCode = b[4];
    // Bytes 5..7 are skipped: the 32-bit id starts at offset 8 and dataErr is at 12.
    m.id = GetU32(b + 8);
    m.dataErr = b[12];
    return m;
}

bool ReadArchiveData(ReadoutContext& ctx, std::uint32_t relAddr, std::uint32_t length, const std::string& title,
                     std::vector<std::uint8_t>& out) {
    out.clear();
    if (length == 0) return true;
    const std::uint32_t address = ctx.addrs.dataBase + relAddr;
    std::uint32_t start = address, count = length;
    // Flash is recognised by the data base's top byte matching that of kFlashSpace.
    const bool flash = (ctx.addrs.dataBase >> 24) == (kFlashSpace >> 24);
    if (flash) {
        // Example: address 0x1234 with length 0x20 reads 0x1200..0x12FF, a count of 0x100, and the
        // skip below is 0x34.
        start = address & ~0xFFu;
        // The end is computed in 64 bits so that rounding up near the top of the address space
        // cannot wrap.
        const std::uint64_t end = (std::uint64_t{address} + length + 0xFF) & ~std::uint64_t{0xFF};
        count = static_cast<std::uint32_t>(end - start);
    }
    std::unique_ptr<std::uint8_t[]> data =
        title.empty() ? ctx.Device().ReadMem(start, static_cast<std::int32_t>(count), VtByte, false, ctx.prompter)
                      : ctx.Device().ReadMemProgress(title, start, static_cast<std::int32_t>(count), VtByte, false,
                                                    ctx.prompter);
    if (!data) return false;
    const std::uint32_t skip = address - start;
    out.assign(data.get() + skip, data.get() + skip + length);
    return true;
}

bool ReadArchiveTimestamp(ReadoutContext& ctx, std::uint32_t relAddr, std::uint32_t& time) {
    const bool flash = (ctx.addrs.dataBase >> 24) == (kFlashSpace >> 24);
    if (flash) {
        std::vector<std::uint8_t> bytes;
        if (!ReadArchiveData(ctx, relAddr, 4, {}, bytes)) return false;
        time = GetU32(bytes.data());
        return true;
    }
    // Outside flash, a single 4-byte longword read fetches the timestamp; flash goes through the
    // page-widened byte path above.
    auto data = ctx.Device().ReadMem(ctx.addrs.dataBase + relAddr, 4, VtLongword, false, ctx.prompter);
    if (!data) return false;
    time = GetU32(data.get());  // the connection hands elements over in the PC's order
    return true;
}

}  // namespace quillon
