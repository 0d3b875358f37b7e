/*
 * Backs each memory space with a byte image that is created on the first write and shared by alias
 * spaces through StorageBase. Every Read and Write first goes through Check, which finds the space
 * and confirms the whole range fits inside it. StoreSystemInfo reads the 64-byte window of the
 * system information block, edits fields in it and writes the window back.
 */
#include "sim/PlcMemory.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace plcsim {

Space PlcMemory::Check(std::uint32_t address, std::size_t count) const {
    const auto space = map_.Find(address);
    // The end is computed in 64 bits so a range near 0xFFFFFFFF cannot wrap around and pass the
    // check.
    if (!space || std::uint64_t(address) + count > std::uint64_t(space->base) + space->size) {
        char text[96];
        std::snprintf(text, sizeof text, "PLC address range 0x%08X + %zu is outside the memory map", address,
                      count);
        throw std::out_of_range(text);
    }
    return *space;
}

std::vector<std::uint8_t> PlcMemory::Read(std::uint32_t address, std::size_t count) const {
    const Space space = Check(address, count);
    // A space never written has no image, and the zero-filled buffer is returned unchanged.
    std::vector<std::uint8_t> out(count, 0);
    // Aliases such as 0x91.. are looked up under their storage base, so they see the bytes written
    // through 0x01...
    const auto it = images_.find(StorageBase(space.base));
    if (it != images_.end()) {
        const auto from = it->second.begin() + (address - space.base);
        std::copy(from, from + count, out.begin());
    }
    return out;
}

void PlcMemory::Write(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) {
    const Space space = Check(address, count);
    auto& image = images_[StorageBase(space.base)];
    // The first write allocates the whole space, zero-filled, so later offsets within it are
    // always valid.
    if (image.empty()) image.assign(space.size, 0);
    std::copy(bytes, bytes + count, image.begin() + (address - space.base));
}

void PlcMemory::ForEachImage(
    const std::function<void(std::uint32_t base, const std::vector<std::uint8_t>&)>& fn) const {
    for (const auto& [base, image] : images_) fn(base, image);
}

void StoreSystemInfo(PlcMemory& memory, const SystemInfo& info) {
    constexpr std::uint32_t kBase = 0x20000000;
    // Read-modify-write keeps the other bytes of the window that this function does not set.
    std::vector<std::uint8_t> top = memory.Read(kBase + 192, 64);
    // Maps an absolute offset in the system information to the window, for example offset 242 to
    // index 50.
    auto at = [&](int offset) -> std::uint8_t& { return top[offset - 192]; };
    at(242) = std::uint8_t(info.deviceType);
    at(204) = std::uint8_t(info.subType);
    at(241) = std::uint8_t(info.flashSelector);
    // The device number is stored high byte first: 0x1234 puts 0x12 at 252 and 0x34 at 253.
    at(252) = std::uint8_t(info.deviceNumber >> 8);
    at(253) = std::uint8_t(info.deviceNumber);
    // Label texts run from their highest offset downwards and end with a zero byte.
    auto label = [&](const std::string& text, int high, int low) {
        // Clears the whole field so a shorter text leaves no remnant of an earlier one.
        for (int offset = low; offset <= high; ++offset) at(offset) = 0;
        int offset = high;
        for (char c : text) {
            // Characters fill from high down to low + 1 and the byte at low stays zero: 216..208
            // gives label1 nine characters, and 237..231 gives label2 seven, longer texts being
            // cut.
            if (offset <= low) break;  // keep room for the terminating zero
            at(offset--) = std::uint8_t(c);
        }
    };
    label(info.label1, 216, 207);
    label(info.label2, 237, 230);
    memory.Write(kBase + 192, top);
}

}  // namespace plcsim
