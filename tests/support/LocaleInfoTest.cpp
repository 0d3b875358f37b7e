/*
 * Checks that LocaleInfo takes its decimal and list separators from the first locale name, that
 * the explicit point and comma choices override it, and that the UI language follows the second
 * name.
 */
#include <gtest/gtest.h>

#include "support/LocaleInfo.h"

using namespace quillon;

TEST(LocaleInfo, SeparatorsFollowTheLanguage) {
    struct Case {
        const char* numeric;
        const char* decimal;
        std::optional<std::string> list;
    } cases[] = {
        {"cs_CZ.UTF-8", ",", ";"}, {"de_DE", ",", ";"}, {"en_US.UTF-8", ".", ","},
        {"C.UTF-8", ".", ","},      {"POSIX", ".", ","}, {"", ".", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same name is passed as both arguments, since only the separators are checked in this
        // loop.
        LocaleInfo info = LocaleInfo::FromNames(c.numeric, c.numeric);
        EXPECT_EQ(info.UserDecimalSeparator(), c.decimal) << c.numeric;
        EXPECT_EQ(info.DecimalSeparator(LocaleInfo::kUserDefault), c.decimal) << c.numeric;
        EXPECT_EQ(info.DecimalSeparator(LocaleInfo::kPoint), ".") << c.numeric;
        EXPECT_EQ(info.DecimalSeparator(LocaleInfo::kComma), ",") << c.numeric;
        EXPECT_EQ(info.ListSeparator(), c.list) << c.numeric;
    }
    EXPECT_TRUE(LocaleInfo::FromNames("", "cs_CZ.UTF-8").UiIsCzech());
    EXPECT_TRUE(LocaleInfo::FromNames("cs_CZ", "en_GB").UiIsEnglish());
}
