#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace plcsim {

// One memory space of the PLC: the top byte of an address names it (0x21030000 is the one exception
// that starts inside another byte's range).
struct Space {
    std::uint32_t base = 0;
    std::uint32_t size = 0;
    std::uint32_t End() const { return base + size; }
    bool Holds(std::uint32_t address) const { return address >= base && address - base < size; }
};

// Spaces 0x91..0x95 are moved a page (256 bytes) at a time by the +33/+34 sequences.
bool IsPageSpace(std::uint32_t base);

// The storage behind a space: 0x91..0x94 are the same memory as 0x01..0x04.
std::uint32_t StorageBase(std::uint32_t base);

// The spaces a device offers, chosen by device type, sub-code and the archive flash selector.
class MemoryMap {
public:
    MemoryMap(int deviceType, int subType, int flashSelector);
    const std::vector<Space>& Spaces() const { return spaces_; }
    std::optional<Space> Find(std::uint32_t address) const;
    // The space whose base is exactly `base`, if the device has it.
    std::optional<Space> ByBase(std::uint32_t base) const;
    // True when [address, address + count) lies inside one space.
    bool Covers(std::uint32_t address, std::uint64_t count) const;

private:
    std::vector<Space> spaces_;
};

}  // namespace plcsim
