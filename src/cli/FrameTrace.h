#pragma once
// The --trace file: every frame sent ("> ") and every reply line received ("< "), in plain text,
// one a line, with bytes outside printable ASCII written as \xNN.

#include <fstream>
#include <string>
#include <string_view>

namespace quillon::cli {

class CFrameTrace {
public:
    explicit CFrameTrace(const std::string& path);
    ~CFrameTrace();
    bool IsOpen() const { return out_.is_open(); }

    void Add(bool sent, std::string_view text);

private:
    void Line(char mark, std::string_view text);

    std::ofstream out_;
    std::string received_;  // a reply line still to be completed
};

}  // namespace quillon::cli
