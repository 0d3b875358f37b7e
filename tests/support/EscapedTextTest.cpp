/*
 * Checks that EscapeText and UnescapeText are inverses, that every written form is accepted, and
 * that malformed sequences fail but are copied through unchanged.
 */
#include <gtest/gtest.h>

#include "support/EscapedText.h"

using namespace quillon;

TEST(EscapedText, EscapesAndReadsBack) {
    struct Case {
        std::string plain, escaped;
    } cases[] = {
        {";", ";"},
        {"\t", "\\t"},
        {"\\", "\\\\"},
        {"\x01", "\\x01"},
        {"é", "\\xE9"},        // 233: between 128 and 255
        {"č", "\\u010D"},       // from 256 up
        {"a;b", "a;b"},
        {"😀", "\\uD83D\\uDE00"},  // beyond the 16-bit range: as a UTF-16 pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeText(c.plain), c.escaped) << c.plain;
        std::string back;
        EXPECT_TRUE(UnescapeText(c.escaped, back)) << c.escaped;
        EXPECT_EQ(back, c.plain) << c.escaped;
    }
}

TEST(EscapedText, AcceptsEveryWrittenForm) {
    std::string out;
    EXPECT_TRUE(UnescapeText("\\059\\x3b\\u003B\\u010d", out));
    EXPECT_EQ(out, ";;;č");
}

TEST(EscapedText, BadSequencesKeepTheBackslash) {
    struct Case {
        const char* escaped;
        std::string read;
    } cases[] = {
        {"\\q", "\\q"}, {"a\\", "a\\"}, {"\\256", "\\256"}, {"\\xG1", "\\xG1"}, {"\\u12", "\\u12"}, {"\\x1", "\\x1"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(UnescapeText(c.escaped, out)) << c.escaped;
        EXPECT_EQ(out, c.read) << c.escaped;
    }
}
