#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/TempCppLocale.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

// Builds the Czech locale (a decimal comma) into a folder of the test's own and points the C
// library at it; false when the machine cannot build it (no localedef or no locale sources).
bool MakeCzechLocale(const test::TempDir& dir) {
    const std::string command = "localedef -i cs_CZ -f UTF-8 '" + (dir / "cs_CZ.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    setenv("LOCPATH", dir.Path().c_str(), 1);
    try {
        std::locale czech("cs_CZ.UTF-8");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

TEST(TempCppLocale, SwitchesAndRestoresTheProcessLocale) {
    test::TempDir dir;
    if (!MakeCzechLocale(dir)) GTEST_SKIP() << "cannot build the cs_CZ.UTF-8 locale here (Debian package locales)";

    // From a locale that is not the classic one, to the classic one and back.
    std::locale::global(std::locale("cs_CZ.UTF-8"));
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    {
        CTempCppLocale keep;
        ASSERT_TRUE(SetProcessLocale(-1));
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    }
    EXPECT_EQ(std::locale().name(), "cs_CZ.UTF-8");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");

    // From the classic one to a decimal comma and back.
    std::locale::global(std::locale::classic());
    {
        CTempCppLocale keep;
        ASSERT_TRUE(SetProcessLocale(6156));
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
    EXPECT_EQ(std::locale().name(), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
