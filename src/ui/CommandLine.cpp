/*
 * Parses the program's command line: one function splits a raw text into arguments, and two others
 * pick the control-file path and the "--view" archive out of an already split list. The three are
 * independent; the caller chooses which split list to pass.
 */
#include "ui/CommandLine.h"

namespace quillon::ui {

namespace {
// NUL (0) is not a separator, so it stays inside an argument.
bool Blank(char c) { return c >= 1 && c <= 32; }
}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string arg;
        if (line[i] == '"') {
            // An unclosed quote takes the rest of the line: `"x y` gives the single argument `x
            // y`.
            const std::size_t close = line.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            arg.assign(line.substr(i + 1, end - i - 1));
            // Scanning resumes right after the closing quote, so `"ab"cd` gives two arguments,
            // `ab` and `cd`, while a quote inside an unquoted word, as in `a"b`, is kept as a
            // plain character.
            i = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            while (i < line.size() && !Blank(line[i])) arg += line[i++];
        }
        // An empty pair of quotes still yields an argument, an empty one.
        args.push_back(std::move(arg));
    }
    return args;
}

std::string ControlFileArgument(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        std::size_t b = 0, e = a.size();
        while (b < e && Blank(a[b])) ++b;
        while (e > b && Blank(a[e - 1])) --e;
        std::string_view v(a.data() + b, e - b);
        // Only a pair of quotes at both ends is removed; a lone `"` stays, and `""` becomes empty
        // and is skipped.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (!v.empty()) return std::string(v);
    }
    return {};
}

std::optional<std::string> ViewArgument(const std::vector<std::string>& arguments, bool& missing) {
    missing = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--view") continue;
        // An empty argument after "--view" counts as no file. Searching goes on after a miss, so
        // {"--view", "", "--view", "a.csv"} returns "a.csv" with `missing` already raised.
        if (i + 1 < arguments.size() && !arguments[i + 1].empty()) return arguments[i + 1];
        missing = true;
    }
    return std::nullopt;
}

}  // namespace quillon::ui
