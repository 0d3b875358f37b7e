/*
 * Reads and writes 16- and 32-bit values with the low byte first, for example bytes 0x34 0x12 read
 * as 0x1234. Get and Put use at(), so an offset past the buffer throws std::out_of_range instead
 * of touching memory, while the Append forms grow the buffer.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plcsim {

// Little-endian fields in byte buffers, as the PLC keeps them.
inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}
inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Each byte is widened to 32 bits before shifting so the top byte's shift by 24 stays
    // unsigned.
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 3)) << 24;
}
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = std::uint8_t(v), b.at(at + 1) = std::uint8_t(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = std::uint8_t(v >> (8 * i));
}
inline void Append16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
inline void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace plcsim
