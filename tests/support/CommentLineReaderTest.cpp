/*
 * Runs CommentLineReader over temporary files and compares the lines it yields with the expected
 * ones. The cases cover comments, lines over many kilobytes, a last line without a line feed, and
 * Windows-1250 input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/CommentLineReader.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads every clean line of `content`; the end of the file is not a line.
std::vector<std::string> CleanLines(const std::string& content, char* lastCharOfFinalLine = nullptr) {
    test::TempDir dir;
    auto path = dir.Write("f.cfg", content);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    CommentLineReader reader;
    std::vector<std::string> lines;
    std::string line;
    char last = 0;
    // Stops when ReadCleanLine fails or the reader reports the end, so the end of the file is
    // never counted as a line; LastChar is read after each line that is kept.
    while (reader.ReadCleanLine(f.get(), line) && !reader.AtEnd()) {
        lines.push_back(line);
        last = reader.LastChar();
    }
    if (lastCharOfFinalLine) *lastCharOfFinalLine = last;
    return lines;
}

}  // namespace

TEST(CommentLineReader, StripsCommentsLineByLine) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> expected;
    } cases[] = {
        {"semicolon", "text;comment\nnext\n", {"text", "next"}},
        {"block mid-line joins both sides", "ab/* x */cd\n", {"abcd"}},
        {"block across lines", "a/* one\ntwo\nthree */b\nc\n", {"a", "", "b", "c"}},
        {"block opened after a semicolon is ignored", "a;/*\nb\n", {"a", "b"}},
        {"empty lines stay", "\n\nx\n", {"", "", "x"}},
        {"carriage return is kept for the caller", "x\r\n", {"x\r"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanLines(c.content), c.expected) << c.name;
}

TEST(CommentLineReader, ReadsLongLinesWhole) {
    std::string longLine(200, 'a');
    std::string veryLong(5000, 'b');
    EXPECT_EQ(CleanLines(longLine + "\n" + veryLong + "\n"), (std::vector<std::string>{longLine, veryLong}));
}

// LastChar is 't' when the file ends without a line feed and '\n' when it ends with one.
TEST(CommentLineReader, LastLineWithoutLineFeed) {
    char last = 0;
    EXPECT_EQ(CleanLines("a\nlast", &last), (std::vector<std::string>{"a", "last"}));
    EXPECT_EQ(last, 't');
    EXPECT_EQ(CleanLines("a\n", &last), (std::vector<std::string>{"a"}));
    EXPECT_EQ(last, '\n');
}

TEST(CommentLineReader, ConvertsWindows1250AndKeepsUtf8) {
    // "Přidat" in Windows-1250, then the same word in UTF-8.
    EXPECT_EQ(CleanLines("P\xF8idat\nP\xC5\x99idat\n"), (std::vector<std::string>{"Přidat", "Přidat"}));
}
