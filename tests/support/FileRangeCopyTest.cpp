#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "support/FileRangeCopy.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

std::string Source() {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

}  // namespace

// A part of a file lands after what the target already holds, buffered or not, and what is
// written after it follows it.
TEST(FileRangeCopy, APartOfAFileLandsBetweenWhatIsWrittenAroundIt) {
    const std::string source = Source();
    struct Case {
        std::uint64_t offset, count;
        std::string expected;
    } cases[] = {
        {0, kToFileEnd, source},
        {7, 100, source.substr(7, 100)},
        {299990, 1000, source.substr(299990)},
        {400000, 10, ""},
    };
    test::TempDir dir;
    const auto from = dir.Write("from", source);
    for (const Case& c : cases) {
        std::FILE* in = std::fopen(from.c_str(), "rb");
        std::FILE* out = std::fopen((dir / "to").c_str(), "wb");
        std::fputs("before|", out);  // still in the stream's buffer
        int error = 0;
        EXPECT_TRUE(CopyFileRange(in, c.offset, c.count, out, error)) << c.offset;
        std::fputs("|after", out);
        std::fclose(out);
        EXPECT_EQ(test::ReadFile(dir / "to"), "before|" + c.expected + "|after") << c.offset;
        std::fclose(in);
    }
}

// A target that takes nothing (a full disk) fails the copy with the system's reason.
TEST(FileRangeCopy, AFullDiskFailsTheCopy) {
    test::TempDir dir;
    const auto from = dir.Write("from", Source().substr(0, 1000));
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen("/dev/full", "wb");
    ASSERT_TRUE(out);
    int error = 0;
    EXPECT_FALSE(CopyFileRange(in, 0, kToFileEnd, out, error));
    EXPECT_EQ(error, ENOSPC);
    std::fclose(out);
    std::fclose(in);
}

TEST(FileRangeCopy, LastByte) {
    test::TempDir dir;
    std::FILE* f = std::fopen(dir.Write("f", "ab\n").c_str(), "rb");
    EXPECT_EQ(LastFileByte(f), '\n');
    EXPECT_EQ(LastFileByte(f, 2), '\n');
    EXPECT_EQ(LastFileByte(f, 3), -1) << "the file ends before";
    std::fclose(f);
    f = std::fopen(dir.Write("empty", "").c_str(), "rb");
    EXPECT_EQ(LastFileByte(f), -1);
    std::fclose(f);
}
