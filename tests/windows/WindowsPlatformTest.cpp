// What the Windows build does differently from the POSIX one: file names in UTF-8 reach the wide
// file calls intact, and the data folder is the shell's application-data folder. (Ctrl+C is
// tested end to end, tests/windows/cli-e2e.sh.)

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "support/DataFolder.h"
#include "support/StdioFileOE.h"
#include "support/Utf8Path.h"

using namespace quillon;

namespace {

TEST(WindowsPaths, Utf8NamesReachTheWideFileCalls) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::filesystem::path folder = std::filesystem::path(temp) / L"quillon-paths-test";
    std::filesystem::create_directories(folder);
    const std::string name = PathUtf8(folder) + "\\m\xC4\x9B\xC5\x99" "en\xC3\xAD.csv";  // "měření.csv"
    {
        CStdioFileOE file;
        ASSERT_TRUE(file.Open(Utf8Path(name), "wb")) << file.ErrorText();
        std::fputs("x", file.Handle());
    }
    // The system sees the name with its Czech letters, and it reads back as the same text.
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder / L"*.csv").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(std::wstring(found.cFileName), L"m\u011B\u0159en\u00ED.csv");
    EXPECT_EQ(PathUtf8(folder / found.cFileName), name);
    std::filesystem::remove_all(folder);
}

TEST(WindowsPaths, TheDataFolderIsTheUsersApplicationData) {
    std::string folder, error;
    ASSERT_TRUE(GetDataFolder(folder, true, true, error)) << error;
    wchar_t appdata[MAX_PATH];
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH), 0u);
    EXPECT_EQ(folder, PathUtf8(std::filesystem::path(appdata) / "KORVANEX") + "\\");
}

}  // namespace
