/*
 * Checks VersionText: four values joined into three lines, a fixed fallback when a value is empty,
 * and the program's own text starting with the product name.
 */
#include <gtest/gtest.h>

#include "support/VersionText.h"

using namespace quillon;

TEST(VersionText, JoinsTheFourValues) {
    EXPECT_EQ(VersionText({"Quillon", "1.2.3", "KORVANEX", "(c) 2026"}),
              "Quillon  ver: 1.2.3\nKORVANEX\n(c) 2026");
}

TEST(VersionText, AnyMissingValueGivesTheFallback) {
    EXPECT_EQ(VersionText({"Quillon", "1.2.3", "", "(c) 2026"}), "Info not avaliable");
    EXPECT_EQ(VersionText({"", "1.2.3", "KORVANEX", "(c) 2026"}), "Info not avaliable");
}

TEST(VersionText, ProgramTextNamesTheProduct) { EXPECT_EQ(VersionText().rfind("Quillon  ver: ", 0), 0u); }
