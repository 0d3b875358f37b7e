/*
 * Turns a password into a four-byte key, five bits per byte, and XORs each byte of one link
 * direction with the key byte at a rotating position.
 */
#include "sim/Scrambler.h"

namespace plcsim {

std::array<std::uint8_t, 4> PasswordKey(std::uint32_t password) {
    std::array<std::uint8_t, 4> key{};
    if (password == 0) return key;
    for (int i = 0; i < 4; ++i) {
        const unsigned v = (password >> (5 * i)) & 0x1F;
        key[3 - i] = std::uint8_t(v < 3 ? v + 4 * i + 9 : v);
    }
    return key;
}

void Scrambler::Apply(std::uint8_t* bytes, std::size_t count) {
    if (!Active()) return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = bytes[i];
        if (c >= 0x80) {
            bytes[i] = c ^ (key_[position_] & 0x7F);
        } else if (c >= 0x20) {
            bytes[i] = c ^ (key_[position_] & 0x1F);
        }
        // The position follows the byte as it was before scrambling; CR and LF are never altered,
        // so both ends reset at the same byte.
        position_ = (c == '\r' || c == '\n') ? 0 : (position_ + 1) % 4;
    }
}

}  // namespace plcsim
