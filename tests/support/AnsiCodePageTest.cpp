/*
 * Checks the text conversion between Windows-1250 and UTF-8: input that is valid UTF-8 passes
 * through unchanged, anything else is read as Windows-1250, and the Czech letters survive a round
 * trip.
 */
#include <gtest/gtest.h>

#include "support/AnsiCodePage.h"

using namespace quillon;

TEST(AnsiCodePage, ReadsUtf8WhenValidElseWindows1250) {
    EXPECT_EQ(AnsiToUtf8("P\xC5\x99\xC3\xADli\xC5\xA1"), "Příliš");
    EXPECT_EQ(AnsiToUtf8("P\xF8\xEDli\x9A \x8A\x8E\x80"), "Příliš ŠŽ€");
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
}

TEST(AnsiCodePage, RoundTripsCzechLetters) {
    const std::string czech = "ěščřžýáíéúůťďňĚŠČŘŽÝÁÍÉÚŮŤĎŇ";
    std::string cp;
    EXPECT_TRUE(Utf8ToCp1250(czech, cp));
    // The 28 Czech letters take one byte each in Windows-1250.
    EXPECT_EQ(cp.size(), 28u);
    EXPECT_EQ(Cp1250ToUtf8(cp), czech);
    EXPECT_FALSE(Utf8ToCp1250("日本", cp));
    // A failed conversion still fills the output, with one '?' for each character it cannot map.
    EXPECT_EQ(cp, "??");
}
