#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/MemoryMap.h"

namespace plcsim {

// The PLC's memory in memory order (little-endian), one zero-filled image per space, allocated on
// first write so that untouched megabyte spaces cost nothing. Not synchronised: PlcSim guards it.
class PlcMemory {
public:
    explicit PlcMemory(MemoryMap map) : map_(std::move(map)) {}

    const MemoryMap& Map() const { return map_; }

    // Both throw std::out_of_range unless [address, address + count) lies inside one space.
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t count) const;
    void Write(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);
    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
        Write(address, bytes.data(), bytes.size());
    }

    // Every allocated image, keyed by the base address it is stored under (0x01..0x04 for the page
    // aliases 0x91..0x94).
    void ForEachImage(
        const std::function<void(std::uint32_t base, const std::vector<std::uint8_t>&)>& fn) const;
    void Clear() { images_.clear(); }

private:
    Space Check(std::uint32_t address, std::size_t count) const;

    MemoryMap map_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> images_;
};

// Writes bytes 192..255 of the system information at 0x20000000: device type, sub-code, flash
// selector, device number and the two label texts.
struct SystemInfo {
    int deviceType = 49;
    int subType = 0;
    int flashSelector = 0;
    int deviceNumber = 0;
    std::string label1 = "SIMPLC";   // up to 10 characters, kept at 216 downwards
    std::string label2 = "QUILLON";  // up to 8 characters, kept at 237 downwards
};
void StoreSystemInfo(PlcMemory& memory, const SystemInfo& info);

}  // namespace plcsim
