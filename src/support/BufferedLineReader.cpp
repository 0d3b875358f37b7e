/*
 * Reads lines through one fixed buffer. A line that fits is returned as a view into the buffer;
 * one that does not is gathered in long_ across refills. position_ advances by each byte handed
 * out, so Position() is the file offset after the line. SeekTo must reset every buffer index and
 * flag because the buffer no longer matches the file.
 */
#include "support/BufferedLineReader.h"

#include <cstring>

#include "support/StdioFileOE.h"

namespace quillon {

BufferedLineReader::BufferedLineReader(std::FILE* file, std::size_t bufferSize, std::size_t maxLine)
    : file_(file), buffer_(bufferSize), maxLine_(maxLine) {}

bool BufferedLineReader::SeekTo(std::uint64_t position) {
    if (!SeekFile(file_, position)) return false;
    begin_ = end_ = 0;
    long_.clear();
    position_ = position;
    eof_ = failed_ = hadLineFeed_ = tooLong_ = false;
    return true;
}

bool BufferedLineReader::TooLongLine() {
    tooLong_ = true;
    long_.clear();
    return false;
}

bool BufferedLineReader::Fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        // Moves the unread tail to the front so that the read below fills the rest; this
        // invalidates views from earlier calls.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) return true;  // full: the caller takes the long-line path
    std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    if (n == 0) {
        if (std::ferror(file_)) failed_ = true;
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

bool BufferedLineReader::Next(std::string_view& line) {
    long_.clear();
    bool usingLong = false;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* lf = std::memchr(start, '\n', end_ - begin_);
        if (lf) {
            std::size_t len = static_cast<const char*>(lf) - start;
            // The limit counts the bytes already gathered in long_ plus this piece.
            if (long_.size() + len > maxLine_) return TooLongLine();
            position_ += len + 1;
            begin_ += len + 1;
            hadLineFeed_ = true;
            if (usingLong) {
                long_.append(start, len);
                line = long_;
            } else {
                line = std::string_view(start, len);
            }
            return true;
        }
        // Also taken at the end of the file with a partial last line, so that line joins long_ and
        // is returned once Fill reports the end.
        if (end_ - begin_ == buffer_.size() || (eof_ && end_ > begin_)) {
            // The buffer holds no line end: keep what it has aside and read on.
            long_.append(start, end_ - begin_);
            position_ += end_ - begin_;
            begin_ = end_ = 0;
            usingLong = true;
            if (long_.size() > maxLine_) return TooLongLine();
        }
        if (!Fill()) {
            // On a read error nothing is returned, not even bytes already gathered.
            if (failed_) return false;
            if (end_ > begin_) {
                std::size_t len = end_ - begin_;
                long_.append(buffer_.data() + begin_, len);
                position_ += len;
                begin_ = end_ = 0;
                usingLong = true;
            }
            if (!usingLong) return false;
            if (long_.size() > maxLine_) return TooLongLine();
            // A last line without a line feed.
            hadLineFeed_ = false;
            line = long_;
            return true;
        }
    }
}

}  // namespace quillon
