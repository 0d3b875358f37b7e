/*
 * Tests finding and creating the data folder under a temporary home directory. Each test sets the
 * locale variables it needs, so the error texts come out in English or Czech.
 */
#include <gtest/gtest.h>

#include "support/DataFolder.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

// The error starts as "x" and must come back empty, so the call clears it; both flags false leave
// a missing folder uncreated.
TEST(DataFolder, MissingFolderIsFalseWithoutReasonAndCreatesNothing) {
    test::ScopedDataHome home;
    std::string path, error = "x";
    EXPECT_FALSE(GetDataFolder(path, false, false, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(home.DataFolder()));
}

TEST(DataFolder, CreatingGivesThePathWithATrailingSeparator) {
    test::ScopedDataHome home;
    std::string path, error;
    ASSERT_TRUE(GetDataFolder(path, true, true, error)) << error;
    // The returned path is the data folder with a '/' added at the end.
    EXPECT_EQ(path, home.DataFolder().string() + "/");
    EXPECT_TRUE(fs::is_directory(home.DataFolder()));
    // Found again without creating.
    std::string again;
    EXPECT_TRUE(GetDataFolder(again, false, false, error));
    EXPECT_EQ(again, path);
}

// The base path runs through a regular file, so the folder cannot be created; the message must be
// followed by a system reason, which is why it is longer than the bare template.
TEST(DataFolder, UnusableBaseGivesTheFolderMessageWithTheSystemReason) {
    test::TempDir dir;
    auto file = dir.Write("not-a-folder", "x");
    test::ScopedEnv lang("LANG", "cs_CZ.UTF-8");
    test::ScopedEnv all("LC_ALL", std::nullopt);
    test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    std::string path, error;
    EXPECT_FALSE(GetDataFolderIn((file / "sub").string(), "KORVANEX", path, true, true, error));
    EXPECT_EQ(error.rfind("Vytvoření adresáře \"", 0), 0u) << error;
    EXPECT_NE(error.find("\" selhalo :\n\n"), std::string::npos) << error;
    EXPECT_GT(error.size(), std::string("Vytvoření adresáře \"_UnknownSysFolder\" selhalo :\n\n").size());
}

TEST(DataFolder, MessagesFollowTheInterfaceLanguage) {
    // With LC_ALL and LC_MESSAGES unset, LANG alone sets the message language.
    test::ScopedEnv all("LC_ALL", std::nullopt);
    test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    std::string path, error;
    {
        test::ScopedEnv lang("LANG", "en_US.UTF-8");
        EXPECT_FALSE(GetDataFolderIn("", "KORVANEX", path, false, false, error));
        EXPECT_EQ(error, "Path not specified, empty string.");
    }
    {
        test::ScopedEnv lang("LANG", "cs_CZ.UTF-8");
        // A path of kMaxPathChars characters gets the same message as an empty path.
        EXPECT_FALSE(GetDataFolderIn(std::string(kMaxPathChars, 'a'), "KORVANEX", path, false, false, error));
        EXPECT_EQ(error, "Cesta nebyla zadána, prázdný řetězec.");
        test::TempDir dir;
        std::string deep = dir.Path().string() + "/" + std::string(kMaxPathChars, 'b');
        // A folder name of kMaxPathChars characters is refused with the message for a folder name
        // that is too long.
        EXPECT_FALSE(GetDataFolderIn(dir.Path().string(), std::string(kMaxPathChars, 'b'), path, false, true, error));
        EXPECT_EQ(error, "Příliš dlouhé jméno adresáře.");
    }
}
