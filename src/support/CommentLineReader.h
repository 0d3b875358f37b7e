#pragma once
// Reads text files line by line, converting from the file's code page to UTF-8, and drops
// comments: ";" to the end of the line, and "/* ... */" blocks that may span lines.

#include <cstdio>
#include <string>

namespace quillon {

// Reads bytes up to and including the next line feed, converted to UTF-8. Returns the number of
// bytes read; 0 at the end of the file; −1 on a read error; −2 when the line is longer than
// `maxBytes` (the reading stops there).
long ReadRawLine(std::FILE* file, std::string& line, std::size_t maxBytes);

class CommentLineReader {
public:
    // Reads the next line without its line feed and without comments into `line`. An empty
    // line and the end of the file both give an empty `line`; AtEnd() tells them apart.
    // Returns false on a read error or a line longer than 1 MiB (TooLong() tells).
    bool ReadCleanLine(std::FILE* file, std::string& line);
    bool TooLong() const { return tooLong_; }

    // The last character of the raw line just read: '\n' unless the line was the file's last
    // one without a line feed; 0 after the end of the file.
    char LastChar() const { return lastChar_; }
    bool AtEnd() const { return lastChar_ == 0; }
    bool InBlockComment() const { return inBlockComment_; }

private:
    std::string raw_;
    char lastChar_ = 0;
    bool inBlockComment_ = false;
    bool tooLong_ = false;
};

}  // namespace quillon
