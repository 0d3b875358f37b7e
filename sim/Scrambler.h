#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace plcsim {

// The password key of the TCP link: four bytes in 3..31, all zero (scrambling off) for password 0.
std::array<std::uint8_t, 4> PasswordKey(std::uint32_t password);

// One direction of the link. The transformation is its own inverse; CR and LF put the key position
// back to 0, so every frame starts at position 0.
class Scrambler {
public:
    explicit Scrambler(std::array<std::uint8_t, 4> key) : key_(key) {}
    bool Active() const { return key_ != std::array<std::uint8_t, 4>{}; }
    void Apply(std::uint8_t* bytes, std::size_t count);
    void Reset() { position_ = 0; }

private:
    std::array<std::uint8_t, 4> key_;
    unsigned position_ = 0;
};

}  // namespace plcsim
