#pragma once
// Milliseconds on the monotonic clock; the connection's activity times are kept in this unit.

#include <chrono>
#include <cstdint>

namespace quillon {

inline std::int64_t TickCountMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace quillon
