#pragma once
// Scrambling of the QRSP stream with the connection password. The same routine scrambles what
// is sent and unscrambles what is received; each direction keeps its own key position.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon {

class CTcpScrambler {
public:
    // Only the low 20 bits count; 0 switches scrambling off.
    void SetPassword(std::uint32_t number);
    const std::array<std::uint8_t, 4>& Key() const { return key_; }
    bool Active() const { return key_[0] != 0; }

    // A call starts: both directions go back to the start of the key.
    void Reset() { sendPosition_ = receivePosition_ = 0; }
    void Outgoing(char* data, std::size_t size) { Apply(data, size, sendPosition_); }
    void Incoming(char* data, std::size_t size) { Apply(data, size, receivePosition_); }

    // Printable characters keep to their block of 32, bytes from 0x80 to theirs of 128, control
    // characters stay as they are; CR and LF bring the position back to 0.
    void Apply(char* data, std::size_t size, unsigned& position) const;

private:
    std::array<std::uint8_t, 4> key_{};
    unsigned sendPosition_ = 0;
    unsigned receivePosition_ = 0;
};

}  // namespace quillon
