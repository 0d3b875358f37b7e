#pragma once
// Which memory spaces a PLC has and how large they are, by device type and sub-code.

#include <cstdint>

namespace quillon {

struct QrspSpace {
    std::uint32_t base = 0;
    std::uint32_t size = 0;

    bool IsPage() const { return base >= 0x91000000u && base <= 0x95000000u; }
    bool IsOrdinary() const { return (base >> 28) != 0x9; }
};

// Finds the space that holds `address` for the device described by `info` (the 256-byte
// information image: type at 242, sub-code at 204, archive flash size selector at 241).
// False when the device has no such space.
bool FindQrspSpace(const std::uint8_t* info, std::uint32_t address, QrspSpace& space);
// The same with the keys given explicitly.
bool FindQrspSpace(int deviceType, int deviceSubType, std::uint8_t flashSelector, std::uint32_t address,
                   QrspSpace& space);

}  // namespace quillon
