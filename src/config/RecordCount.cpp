/*
 * Estimates how full the PLC's DATAMEM becomes once a new archive with the entered record count is
 * added, and returns that estimate as text shown under the field.
 */
#include "config/RecordCount.h"

#include <fmt/format.h>

#include "support/NumberText.h"

namespace quillon {

std::uint64_t MemoryPercent(std::uint64_t bytes, std::uint64_t capacity) { return bytes * 100 / capacity + 1; }

std::string RecordCountEstimate(const std::string& text, std::uint64_t existingBytes, std::uint32_t values,
                                std::uint32_t meters) {
    NumberText n = ReadNumber(text);
    if (!n.unsignedOk || n.stopChar != 0 || n.magnitude > 65535) return "-- zadej číslo od 1 d 65535 --";
    // Each record takes 6 bytes for every value plus one more: 1000 records of 3 values need 1000
    // × 4 × 6 = 24000 bytes.
    std::uint64_t bytes = n.magnitude * (std::uint64_t{values} + 1) * 6;
    // Only the first archive also adds 100 bytes per meter. With 2 meters that makes 24200 bytes,
    // shown as 24200 × 100 / 257792 + 1 = 10%.
    if (existingBytes == 0) bytes += std::uint64_t{meters} * 100;
    const std::uint64_t total = existingBytes + bytes;
    const std::uint64_t percent = MemoryPercent(total, kDataMem);
    return fmt::format("Archivy celkem zaplní:\r\n{}% DATAMEM, {} bajtů{}", percent, total, percent > 100 ? " !!!" : "");
}

}  // namespace quillon
