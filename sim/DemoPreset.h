#pragma once
#include <cstdint>

#include "sim/ArchiveSettings.h"

namespace plcsim {

// The "demo" preset: the library has been recording for kDemoDays when the simulator starts.
//   archive 1: the heat meter's five items (energy low/high, volume, power, meter clock) every
//              15 minutes, 200 records: it has wrapped by the time the simulator starts;
//   archive 2: the water meter's three items and the electricity meter's two every hour, with a
//              burst of two more samples 10 minutes apart, 1000 records.
// Both start at `start` (the whole hour kDemoDays before the simulator's start time).
constexpr std::uint32_t kDemoDays = 3;
ArchiveSettings DemoSettings(std::uint32_t start);

}  // namespace plcsim
