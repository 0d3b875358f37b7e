#pragma once
// The escaped form of a column delimiter, as the settings file and the settings dialog show it:
// "\\" backslash, "\t" tab, "\xHH" other control characters and 128–255, "\uHHHH" from 256 up.

#include <string>
#include <string_view>

namespace quillon {

std::string EscapeText(std::string_view utf8);

// Reads an escaped text. Accepts "\\", "\t", a backslash with three decimal digits below 256,
// "\x" with two and "\u" with four hexadecimal digits (either case). Any other backslash sequence,
// or a backslash at the very end, is an error: the backslash is kept as an ordinary character and
// reading goes on. Returns false when there was an error.
bool UnescapeText(std::string_view escaped, std::string& utf8);

}  // namespace quillon
