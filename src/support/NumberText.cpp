/*
 * Reads digit runs in bases 2 to 36 with overflow checks, the bounded 32-bit readers stopping at a
 * caller's limit. ReadNumber builds on ReadDigits to fill a NumberText with sign, hex prefix,
 * magnitude, consumed length and stop character, and then decides whether the value fits signed or
 * unsigned. ReadSettingsNumber is a stricter 32-bit reader that accepts only trailing blank or
 * control characters.
 */
#include "support/NumberText.h"

#include <limits>

#include "support/AnsiCodePage.h"

namespace quillon {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is above every base, so any other character ends a digit run.
    return 99;
}

int ReadBounded(int base, std::optional<std::uint32_t> max, std::string_view text, std::uint32_t& value) {
    // 64-bit sums cannot overflow here: at most 0xFFFFFFFF × 16 + 15.
    std::uint64_t limit = max.value_or(0xFFFFFFFFu);
    std::uint64_t v = 0;
    int count = 0;
    for (char c : text) {
        int d = DigitValue(c);
        if (d >= base) break;
        std::uint64_t next = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // With max 255 and "300": 30 then 300 > 255, so value 30 and −1.
        if (next > limit) {
            value = static_cast<std::uint32_t>(v);
            return -1;
        }
        v = next;
        ++count;
    }
    value = static_cast<std::uint32_t>(v);
    return count;
}

}  // namespace

int ReadDigits(int base, std::string_view text, std::uint64_t& value) {
    value = 0;
    if (base < 2 || base > 36) return -1;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    int count = 0;
    for (char c : text) {
        int d = DigitValue(c);
        if (d >= base) break;
        auto b = static_cast<std::uint64_t>(base), du = static_cast<std::uint64_t>(d);
        // value × b + d fits exactly when value ≤ (max − d) / b: in base 10, 1844674407370955161
        // takes a final 5 (giving 2^64 − 1) but not a 6.
        if (value > (kMax - du) / b) return -1;
        value = value * b + du;
        ++count;
    }
    return count;
}

int ReadBoundedDecimal(std::optional<std::uint32_t> max, std::string_view text, std::uint32_t& value) {
    return ReadBounded(10, max, text, value);
}

int ReadBoundedHex(std::optional<std::uint32_t> max, std::string_view text, std::uint32_t& value) {
    return ReadBounded(16, max, text, value);
}

void ReadNumber(NumberText& r, std::string_view text) {
    // A fresh result is already in its default state.
    if (!r.empty) r.Reset();
    if (text.empty()) return;
    r.empty = false;
    std::size_t pos = 0;
    if (text[0] == '-' || text[0] == '+') {
        (text[0] == '-' ? r.negative : r.plus) = true;
        pos = 1;
        // "--5" or "+-5": one character consumed, stopping at the second sign with no digits read.
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
            r.consumed = 1;
            r.stopChar = static_cast<unsigned char>(text[pos]);
            return;
        }
    }
    // "-0x10" is hexadecimal 16, negative; "0x" with no hex digit after it still counts two
    // consumed characters.
    if (text.size() >= pos + 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        r.hex = true;
        pos += 2;
    }
    int digits = ReadDigits(r.hex ? 16 : 10, text.substr(pos), r.magnitude);
    if (digits > 0) r.unsignedOk = true;
    else {
        // No digits or an overflow: consumed covers only sign and prefix, and the partial
        // magnitude is dropped.
        digits = 0;
        if (!r.unsignedOk) r.magnitude = 0;
    }
    r.consumed = static_cast<int>(pos) + digits;
    std::size_t stop = pos + static_cast<std::size_t>(digits);
    r.stopChar = stop < text.size() ? DecodeUtf8(text, stop) : 0;

    // A negative magnitude up to 2^63 fits; exactly 2^63 is stored as the minimum directly, since
    // negating it as int64 would overflow. "-0" gives value 0 with unsignedOk false.
    if (r.unsignedOk) {
        constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
        if (r.negative) {
            r.unsignedOk = false;
            if (r.magnitude <= kTop) {
                r.value = r.magnitude == kTop ? std::numeric_limits<std::int64_t>::min()
                                              : -static_cast<std::int64_t>(r.magnitude);
                r.signedOk = true;
            }
        } else if (r.magnitude <= kTop - 1) {
            // Positive values fit up to 2^63 − 1.
            r.value = static_cast<std::int64_t>(r.magnitude);
            r.signedOk = true;
        }
    }
}

NumberText ReadNumber(std::string_view text) {
    NumberText r;
    ReadNumber(r, text);
    return r;
}

bool ReadSettingsNumber(std::string_view text, std::uint32_t max, std::uint32_t& value) {
    std::size_t pos = 0;
    int count;
    // Only a lowercase "0x" and no sign: "0X10" reads as decimal "0" and then fails on "X".
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x') {
        pos = 2;
        count = ReadBoundedHex(max, text.substr(pos), value);
    } else {
        count = ReadBoundedDecimal(max, text, value);
    }
    // Going past `max` gives −1, so with max 65535 "70000" is refused.
    if (count <= 0) return false;
    for (std::size_t i = pos + static_cast<std::size_t>(count); i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // "80\r\n" passes; "80;" and an embedded NUL fail.
        if (c < 1 || c > 32) return false;
    }
    return true;
}

}  // namespace quillon
