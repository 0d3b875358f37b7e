#pragma once
// Reading numbers typed into fields and stored in settings files: an optional sign, "0x" for
// hexadecimal, a 64-bit magnitude. A text counts only when digits were read, nothing follows
// (stopChar 0) and the value fits the caller's range.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon {

struct NumberText {
    bool empty = true;        // no non-empty text was read
    bool unsignedOk = false;  // digits found and the number is not negative
    bool signedOk = false;    // fits a signed 64-bit value
    bool negative = false;    // began with "-"
    bool plus = false;        // began with "+"
    bool hex = false;         // digits were preceded by "0x"/"0X"
    std::uint64_t magnitude = 0;
    std::int64_t value = 0;   // valid when signedOk
    int consumed = 0;         // characters used: sign, prefix and digits
    char32_t stopChar = 0;    // character where reading stopped, 0 at the end of the text

    void Reset() { *this = NumberText{}; }
    // Whole text is one non-negative number of at most `max`.
    bool IsUnsignedUpTo(std::uint64_t max) const { return unsignedOk && stopChar == 0 && magnitude <= max; }
};

// Fills `result` from `text` (UTF-8).
void ReadNumber(NumberText& result, std::string_view text);
NumberText ReadNumber(std::string_view text);

// Accumulates digits of `base` (2..36; "0"-"9", then letters of either case) from the start of
// `text`. Returns the count of digits read; −1 when the next digit would overflow 64 bits (the
// value read so far is kept) or the base is out of range.
int ReadDigits(int base, std::string_view text, std::uint64_t& value);

// The same for 32-bit values with an upper limit (none = 0xFFFFFFFF): a digit that would take the
// value beyond the limit stops the reading with −1; the value read so far is kept.
int ReadBoundedDecimal(std::optional<std::uint32_t> max, std::string_view text, std::uint32_t& value);
int ReadBoundedHex(std::optional<std::uint32_t> max, std::string_view text, std::uint32_t& value);

// A settings-file number: decimal digits, or hexadecimal digits after "0x", at most `max`,
// followed only by characters with codes 1–32. Used for the station, port and password.
bool ReadSettingsNumber(std::string_view text, std::uint32_t max, std::uint32_t& value);

}  // namespace quillon
