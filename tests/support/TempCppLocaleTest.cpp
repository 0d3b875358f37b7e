#include <gtest/gtest.h>

#include <clocale>

#include "support/TempCppLocale.h"

using namespace quillon;

TEST(TempCppLocale, RestoresThePreviousLocale) {
    std::string before = std::locale().name();
    {
        CTempCppLocale keep;
        ASSERT_TRUE(SetProcessLocale(-1));
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        if (SetProcessLocale(6156)) {
            EXPECT_STREQ(std::localeconv()->decimal_point, ",");
        }
    }
    EXPECT_EQ(std::locale().name(), before);
}
