#pragma once
// Fast line-by-line reading of large text files: lines of any length, with the file position
// after each line, without a system call per line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class BufferedLineReader {
public:
    explicit BufferedLineReader(std::FILE* file, std::size_t bufferSize = 1 << 16);

    // The next line without its line feed. False at the end of the file (nothing read) or on a
    // read error (Failed() tells). The view stays valid until the next call.
    bool Next(std::string_view& line);
    bool Failed() const { return failed_; }
    // Whether the line just read ended with a line feed.
    bool HadLineFeed() const { return hadLineFeed_; }
    // File position just after the line just read (its line feed included).
    std::uint64_t Position() const { return position_; }
    // Goes on reading at `position` of the file; false when the file cannot seek there.
    bool SeekTo(std::uint64_t position);

private:
    bool Fill();

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::string long_;  // a line longer than the buffer
    std::uint64_t position_ = 0;
    bool eof_ = false, failed_ = false, hadLineFeed_ = false;
};

}  // namespace quillon
