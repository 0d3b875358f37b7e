#include <gtest/gtest.h>

#include <cstring>

#include "readout/MbusValue.h"

using namespace quillon;

namespace {

std::string Present(unsigned code, std::uint64_t raw, double scale = 1.0, const char* unit = nullptr,
                    const std::string& sep = ".") {
    std::uint8_t bytes[8];
    // Byte i takes bits 8i to 8i+7, so 0x200000001 becomes 01 00 00 00 02 00 00 00, which code 7
    // reads back as 8589934593.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    std::string text;
    if (!PresentValue(code, bytes, scale, unit, sep, text)) return "??";
    return text;
}

// memcpy copies the float's bit pattern without a pointer cast; Present then puts those 32 bits in
// the four low bytes.
std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// The expectations fix how each code is read. Codes 4, 6 and 7 are signed with 32, 48 and 64 bits,
// and 8, 12 and 14 are unsigned. Code 5 is a float. Code 0 and any code above 15 fail. Scaled
// results are printed as plain decimals, with no exponent and no rounding up.
TEST(MbusValue, PresentsEveryKindOfValue) {
    struct Case {
        const char* name;
        unsigned code;
        std::uint64_t raw;
        double scale;
        const char* sep;
        std::string expected;
    } cases[] = {
        {"signed 32", 4, 0xFFFFFFFF, 1, ".", "-1"},
        {"unsigned 32", 12, 0xFFFFFFFF, 1, ".", "4294967295"},
        {"scaled", 4, 1234, 0.01, ".", "12.34"},
        {"scaled with comma", 4, 1234, 0.01, ",", "12,34"},
        {"every digit kept", 12, 12345678, 0.001, ".", "12345.678"},
        {"no rounding up", 12, 99999999, 0.001, ".", "99999.999"},
        {"no exponent", 12, 123456789, 0.01, ".", "1234567.89"},
        {"float", 5, FloatBits(1.5f), 1, ".", "1.5"},
        {"float shortest", 5, FloatBits(123.456f), 1, ",", "123,456"},
        {"scaled float", 5, FloatBits(2.5f), 10, ".", "25"},
        {"64-bit from two slots", 7, 0x200000001ULL, 1, ".", "8589934593"},
        {"signed 48", 6, 0xFFFFFFFFFFFFULL, 1, ".", "-1"},
        {"unsigned 48", 14, 0xFFFFFFFFFFFFULL, 1, ".", "281474976710655"},
        {"48-bit energy scaled", 14, 123456789012ULL, 0.001, ".", "123456789.012"},
        {"code 0 fails", 0, 1, 1, ".", "??"},
        {"code above 15 fails", 0x14, 1, 1, ".", "??"},
        {"code 13 is empty", 13, 1, 1, ".", ""},
        {"code 15 is empty", 15, 1, 1, ".", ""},
        {"code 8 unsigned", 8, 0x80000000, 1, ".", "2147483648"},
        {"signed 48, smallest", 6, 0x800000000000ULL, 1, ".", "-140737488355328"},
        {"signed 48 takes 16 bits only", 6, 0xFFFF000000000001ULL, 1, ".", "1"},
        {"signed 64, smallest", 7, 0x8000000000000000ULL, 1, ".", "-9223372036854775808"},
        {"negative scaled", 4, 0xFFFFFF85, 0.1, ".", "-12.3"},
    };
    // The unit is null, so none of these cases takes the date-time form.
    for (const auto& c : cases) EXPECT_EQ(Present(c.code, c.raw, c.scale, nullptr, c.sep), c.expected) << c.name;
}

// With the comment's values, the year is the low field plus the high field shifted by three: 5 +
// (2 << 3) = 21, shown as 2021.
TEST(MbusValue, DateTimeValues) {
    // 12.03.2021 14:35: minute 35, hour 14, day 12, month 3, year 21 (low bits 5, high bits 2).
    std::uint32_t v = 35 | 14u << 8 | 12u << 16 | 5u << 21 | 3u << 24 | 2u << 28;
    EXPECT_EQ(Present(4, v, 1, "date-time"), "12.03.2021 14:35");
    // Bit 15 (0x8000) adds the " DST" suffix, and bit 7 (0x80) adds " {not valid}".
    EXPECT_EQ(Present(4, v | 0x8000, 1, "date-time"), "12.03.2021 14:35 DST");
    EXPECT_EQ(Present(4, v | 0x80, 1, "date-time"), "12.03.2021 14:35 {not valid}");
    // Minute 63 and hour 31 are clamped to 59 and 23, and day 0 and month 0 become 01 and 12.
    EXPECT_EQ(Present(4, 0x3F | 0x1F00, 1, "date-time"), "01.12.2000 23:59");  // clamped fields
    // Raw values put together by hand: minute bits 0-5, hour 8-12, day 16-20, year 21-23 and 28-31,
    // month 24-27.
    const std::pair<std::uint32_t, const char*> raws[] = {
        {0x01010000, "01.01.2000 00:00"},  // year 0
        {0x8CBF173B, "31.12.2069 23:59"},  // year 69
        {0x81C10000, "01.01.1970 00:00"},  // year 70
        {0xC64F0C1E, "15.06.1998 12:30"},  // year 98
        {0xC1610000, "01.01.1999 00:00"},  // year 99
        {0xF1E10000, "01.01.1999 00:00"},  // year 127
        {0x00A0163A, "01.12.2005 22:58"},  // day 0, month 0; minute 58 and hour 22 as they are
        {0x0DBF173B, "31.12.2005 23:59"},  // month 13
        {0x2FBF1F3F, "31.12.2021 23:59"},  // minute 63, hour 31, month 15
    };
    // The table fixes the year mapping: 0–69 give 20xx, 70–99 give 19xx, and anything above 99
    // gives 1999. Months 13 and 15 become 12.
    for (const auto& [raw, text] : raws) EXPECT_EQ(Present(4, raw, 1, "date-time"), text) << std::hex << raw;
}

TEST(MbusValue, MediumNames) {
    EXPECT_STREQ(MediumName1(4), "Heat");
    EXPECT_STREQ(MediumName1(16), "??");
    EXPECT_STREQ(MediumName2(22), "Cold water");
    EXPECT_STREQ(MediumName2(26), "!Reserved");
}
