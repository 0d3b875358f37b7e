/*
 * Writes sent text as one line at once. Received text is gathered in received_ until a CR or LF,
 * so a reply split over several reads still makes one line; the destructor writes any unfinished
 * reply.
 */
#include "cli/FrameTrace.h"
#include "support/Utf8Path.h"

#include <fmt/format.h>

namespace quillon::cli {

CFrameTrace::CFrameTrace(const std::string& path) : out_(Utf8Path(path), std::ios::out | std::ios::trunc) {}

CFrameTrace::~CFrameTrace() {
    if (!received_.empty()) Line('<', received_);
}

void CFrameTrace::Add(bool sent, std::string_view text) {
    if (sent) {
        Line('>', text);
        return;
    }
    for (char c : text) {
        received_ += c;
        if (c == '\r' || c == '\n') {
            Line('<', received_);
            received_.clear();
        }
    }
}

void CFrameTrace::Line(char mark, std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    // A CR LF pair ends the line at the CR; the lone LF that follows trims to nothing and is
    // dropped here.
    if (text.empty()) return;
    std::string line(1, mark);
    line += ' ';
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\')
            line += static_cast<char>(c);
        else
            line += fmt::format("\\x{:02X}", c);
    }
    out_ << line << '\n' << std::flush;
}

}  // namespace quillon::cli
