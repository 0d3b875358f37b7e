/*
 * Derives a four-byte key from the password number and XORs each character with the key byte at
 * that direction's position. The XOR is masked so that the character stays in its range. Position
 * counts 0-3 and goes back to 0 after CR or LF, so each line starts at key byte 0.
 */
#include "device/TcpScrambler.h"

namespace quillon {

void CTcpScrambler::SetPassword(std::uint32_t number) {
    if (number == 0) {
        key_.fill(0);
        return;
    }
    for (unsigned i = 0; i < 4; ++i) {
        // Five bits per key byte; the lowest five bits go into key_[3].
        unsigned v = (number >> (5 * i)) & 0x1F;
        // Key bytes of 0, 1 or 2 would leave characters (nearly) as they are.
        key_[3 - i] = static_cast<std::uint8_t>(v < 3 ? v + 4 * i + 9 : v);
    }
}

void CTcpScrambler::Apply(char* data, std::size_t size, unsigned& position) const {
    if (!Active()) return;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80)
            data[i] = static_cast<char>(c ^ (key_[position] & 0x7F));
        else if (c >= 0x20)
            data[i] = static_cast<char>(c ^ (key_[position] & 0x1F));
        // The position follows the byte as it stood before the XOR; CR and LF are never changed,
        // so both directions see them alike.
        position = (c == '\r' || c == '\n') ? 0 : (position + 1) % 4;
    }
}

}  // namespace quillon
