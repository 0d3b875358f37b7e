#pragma once
// Meters and their data items as a meter configuration (or an archive item) describes them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

struct _mbus_meterDsc {
    std::string label;
    std::array<std::uint32_t, 3> descriptor{};
    std::uint32_t updatePeriod = 0;
    std::uint32_t dataTimeout = 0;
    std::uint32_t channelCount = 0xFFFFFFFF;  // not read
    void* treeItem = nullptr;

    // The M-Bus primary address: bits 8–15 of the first descriptor word.
    unsigned Address() const { return (descriptor[0] >> 8) & 0xFF; }
};

struct _mbus_dataDsc {
    std::int32_t channel = -1;
    std::uint32_t descriptor = 0;
    std::int32_t inUse = 0;
    _mbus_meterDsc* meter = nullptr;  // not owned
    void* treeItem = nullptr;
    std::string text;
    std::string unitText;
    double unitMultiplier = 1.0;

    // The M-Bus data-field code: the low 4 bits of the descriptor word.
    unsigned DataFieldCode() const { return descriptor & 0x0F; }
};

// Lists that own their elements.
template <class T>
using CMyPList = std::vector<std::unique_ptr<T>>;

}  // namespace quillon
