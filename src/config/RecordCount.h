#pragma once
// The capacity of a new archive in records, with the estimate of how full the PLC's archive data
// memory (DATAMEM) will then be.

#include <cstdint>
#include <string>

namespace quillon {

inline constexpr std::uint32_t kDataMem = 257792;  // 0x3EF00
inline constexpr std::uint32_t kCfgMem = 2048;

struct RecordCountRequest {
    std::string title;
    std::uint64_t existingBytes = 0;  // what the archives already in the file need
    std::uint32_t values = 0;         // values per record of the new archive
    std::uint32_t meters = 0;         // meters of the new archive
    std::string enteredText;          // out
};

// The estimate shown under the field for its text.
std::string RecordCountEstimate(const std::string& text, std::uint64_t existingBytes, std::uint32_t values,
                                std::uint32_t meters);

// bytes × 100 / capacity, rounded down, plus 1 (64-bit: large archives overflow 32 bits).
std::uint64_t MemoryPercent(std::uint64_t bytes, std::uint64_t capacity);

}  // namespace quillon
