#pragma once
// Turning raw M-Bus data into text: medium names for the meter overview, and the value text of a
// CSV cell from its data-field code, scale factor and unit.

#include <cstdint>
#include <string>

namespace quillon {

const char* MediumName1(unsigned code);
const char* MediumName2(unsigned code);

// Presents a raw value (4 or 8 bytes, little-endian) of data-field `code`. Integers keep every
// digit; `decimalSeparator` replaces the point. False when the code cannot be presented.
bool PresentValue(unsigned code, const std::uint8_t* raw, double scale, const char* unit,
                  const std::string& decimalSeparator, std::string& text);

// "%.15g" of a scaled integer, the shortest round-trip text of a float, "%.7g" of a scaled float.
std::string FormatScaled(double value, const std::string& decimalSeparator);
std::string FormatFloat(float value, double scale, const std::string& decimalSeparator);

}  // namespace quillon
