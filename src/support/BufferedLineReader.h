#pragma once
// Fast line-by-line reading of large text files: lines of any length, with the file position
// after each line, without a system call per line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The longest line the readers take (1 MiB): a file without line ends is not a text file of ours,
// and reading it whole would take the memory.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class BufferedLineReader {
public:
    explicit BufferedLineReader(std::FILE* file, std::size_t bufferSize = 1 << 16,
                                std::size_t maxLine = kMaxLineBytes);

    // The next line without its line feed. False at the end of the file (nothing read), on a
    // read error (Failed() tells) or at a line longer than the limit (TooLong() tells). The view
    // stays valid until the next call.
    bool Next(std::string_view& line);
    bool Failed() const { return failed_; }
    bool TooLong() const { return tooLong_; }
    // Whether the line just read ended with a line feed.
    bool HadLineFeed() const { return hadLineFeed_; }
    // File position just after the line just read (its line feed included).
    std::uint64_t Position() const { return position_; }
    // Goes on reading at `position` of the file; false when the file cannot seek there.
    bool SeekTo(std::uint64_t position);

private:
    bool Fill();
    bool TooLongLine();

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::string long_;  // a line longer than the buffer
    std::uint64_t position_ = 0;
    std::size_t maxLine_;
    bool eof_ = false, failed_ = false, hadLineFeed_ = false, tooLong_ = false;
};

}  // namespace quillon
