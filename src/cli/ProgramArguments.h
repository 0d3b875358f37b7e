#pragma once
// The command line as UTF-8 text, the program's own encoding for file names and messages. On
// Windows the narrow argv is in the ANSI code page and loses every letter outside it, so the
// arguments are taken from the wide command line; the console is switched to UTF-8 as well, so
// that the Czech messages show as they are written. Elsewhere argv already is the text.

#include <string>
#include <vector>

namespace quillon::cli {

class CProgramArguments {
public:
    CProgramArguments(int argc, char** argv);
    int Count() const { return static_cast<int>(pointers_.size()) - 1; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;  // into texts_, ended by a null pointer as argv is
};

}  // namespace quillon::cli
