#include "support/CommentLineReader.h"

#include <string_view>

#include "support/AnsiCodePage.h"
#include "support/BufferedLineReader.h"

namespace quillon {

namespace {
constexpr std::string_view kLineComment = ";";
constexpr std::string_view kBlockStart = "/*";
constexpr std::string_view kBlockEnd = "*/";
}  // namespace

long ReadRawLine(std::FILE* file, std::string& line, std::size_t maxBytes) {
    const bool atStart = std::ftell(file) == 0;
    std::string bytes;
    // Byte by byte, so that a NUL byte inside a line neither ends it nor joins it to the next.
    for (int c; (c = std::getc(file)) != EOF;) {
        bytes += static_cast<char>(c);
        if (c == '\n') break;
        if (bytes.size() > maxBytes) {
            line.clear();
            return -2;
        }
    }
    if (std::ferror(file)) {
        line.clear();
        return -1;
    }
    const long read = static_cast<long>(bytes.size());
    // Editors save "UTF-8 with BOM": the mark is no part of the text.
    if (atStart && bytes.starts_with(kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
    line = AnsiToUtf8(bytes);
    return read;
}

bool CommentLineReader::ReadCleanLine(std::FILE* file, std::string& line) {
    line.clear();
    long n = ReadRawLine(file, raw_, kMaxLineBytes);
    if (n < 0) {
        tooLong_ = n == -2;
        lastChar_ = 0;
        return false;
    }
    if (n == 0) {
        lastChar_ = 0;
        return true;
    }
    lastChar_ = raw_.empty() ? ' ' : raw_.back();  // empty: a file of a byte-order mark alone
    std::string_view text(raw_);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);

    for (std::size_t i = 0; i < text.size();) {
        std::string_view rest = text.substr(i);
        if (inBlockComment_) {
            if (rest.starts_with(kBlockEnd)) {
                inBlockComment_ = false;
                i += kBlockEnd.size();
            } else {
                ++i;
            }
        } else if (rest.starts_with(kLineComment)) {
            break;
        } else if (rest.starts_with(kBlockStart)) {
            inBlockComment_ = true;
            i += kBlockStart.size();
        } else {
            line += text[i++];
        }
    }
    return true;
}

}  // namespace quillon
