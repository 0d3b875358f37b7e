/*
 * Table-driven cases for the number readers. ReadNumber takes an optional sign and a 0x or 0X
 * prefix, and reports whether the value fits unsigned and signed 64 bits, how many characters it
 * read and the character it stopped at. ReadDigits and the bounded readers return the count of
 * digits read, or -1 on overflow or a bad base. ReadSettingsNumber accepts "0x1F" and trailing
 * blanks up to a maximum, but not "0X1F" or trailing letters.
 */
#include <gtest/gtest.h>

#include "support/NumberText.h"

using namespace quillon;

TEST(NumberText, ReadsSignsPrefixesAndStops) {
    struct Case {
        const char* text;
        bool unsignedOk, signedOk;
        std::int64_t value;
        int consumed;
        char32_t stop;
    } cases[] = {
        {"-0x10", false, true, -16, 5, 0},
        {"12a", true, true, 12, 2, U'a'},
        {"+-5", false, false, 0, 1, U'-'},
        {"18446744073709551616", false, false, 0, 0, U'1'},  // 2^64 overflows: nothing found
        {"18446744073709551615", true, false, 0, 20, 0},       // fits unsigned only
        {"9223372036854775807", true, true, INT64_MAX, 19, 0},
        {"-9223372036854775808", false, true, INT64_MIN, 20, 0},
        {"0x", false, false, 0, 2, 0},
        {"0X1f", true, true, 31, 4, 0},
        {"+7", true, true, 7, 2, 0},
        {"12č", true, true, 12, 2, U'č'},
    };
    for (const auto& c : cases) {
        NumberText r = ReadNumber(c.text);
        EXPECT_FALSE(r.empty) << c.text;
        EXPECT_EQ(r.unsignedOk, c.unsignedOk) << c.text;
        EXPECT_EQ(r.signedOk, c.signedOk) << c.text;
        // The value is compared only where the text fits a signed 64-bit integer, so
        // "18446744073709551615", which fits unsigned only, has no value check.
        if (c.signedOk) {
            EXPECT_EQ(r.value, c.value) << c.text;
        }
        // consumed counts characters read even when nothing valid results: "0x" consumes 2 and
        // "+-5" stops after the plus, while the overflowing 2^64 reports 0 consumed and its first
        // digit as stop.
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
        EXPECT_EQ(r.stopChar, c.stop) << c.text;
    }
}

TEST(NumberText, EmptyTextAndReuseResetTheRecord) {
    NumberText r;
    // The same record is reused: "-5" sets negative, then empty text must clear it and set empty.
    ReadNumber(r, "-5");
    EXPECT_TRUE(r.negative);
    ReadNumber(r, "");
    EXPECT_TRUE(r.empty);
    EXPECT_FALSE(r.negative);
    EXPECT_FALSE(r.unsignedOk);
}

TEST(NumberText, ReadDigitsByBase) {
    std::uint64_t v = 0;
    EXPECT_EQ(ReadDigits(36, "zZ", v), 2);
    EXPECT_EQ(v, 35u * 36 + 35);
    // Reading stops at the first digit that is invalid in the base: '2' in base 2 ends it after
    // "101", which is 5.
    EXPECT_EQ(ReadDigits(2, "1012", v), 3);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(ReadDigits(1, "1", v), -1);
    EXPECT_EQ(ReadDigits(37, "1", v), -1);
    // Sixteen F digits fill 64 bits exactly, and one hex digit more overflows to -1.
    EXPECT_EQ(ReadDigits(16, "FFFFFFFFFFFFFFFF", v), 16);
    EXPECT_EQ(ReadDigits(16, "10000000000000000", v), -1);
}

TEST(NumberText, BoundedReadingStopsAtTheLimit) {
    std::uint32_t v = 0;
    EXPECT_EQ(ReadBoundedDecimal(65535, "65535", v), 5);
    EXPECT_EQ(v, 65535u);
    EXPECT_EQ(ReadBoundedDecimal(65535, "65536", v), -1);
    EXPECT_EQ(v, 6553u);  // the value read so far is kept
    // With no explicit limit, 2^32 in decimal and nine hex digits above FFFFFFFF both overflow,
    // while eight F digits fit.
    EXPECT_EQ(ReadBoundedDecimal(std::nullopt, "4294967296", v), -1);
    EXPECT_EQ(ReadBoundedHex(std::nullopt, "FFFFFFFF", v), 8);
    EXPECT_EQ(ReadBoundedHex(std::nullopt, "1FFFFFFFF", v), -1);
    EXPECT_EQ(ReadBoundedHex(std::nullopt, "1a2Bz", v), 4);
    EXPECT_EQ(v, 0x1A2Bu);
}

TEST(NumberText, SettingsNumbers) {
    struct Case {
        const char* text;
        std::uint32_t max;
        bool ok;
        std::uint32_t value;
    } cases[] = {
        {"0x1F", 31, true, 31}, {"32", 31, false, 0},  {"31 \t", 31, true, 31}, {"31x", 31, false, 0},
        {"", 31, false, 0},     {"0X1F", 31, false, 0}, {"65535", 65535, true, 65535}, {"65536", 65535, false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 0;
        EXPECT_EQ(ReadSettingsNumber(c.text, c.max, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
