#pragma once
// The program's command line: the first non-empty argument is the read-out control file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::ui {

// Splits a whole command-line text: characters 1–32 separate arguments, and an argument may be
// enclosed in double quotes (which are not part of it).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// The control-file path among already split arguments (without the program's name): the first
// that is not empty once blanks and enclosing quotes are taken off; empty when there is none.
std::string ControlFileArgument(const std::vector<std::string>& arguments);
// The archive CSV of "--view FILE.csv" among the arguments, or nothing. `missing` is raised when
// "--view" comes without a file.
std::optional<std::string> ViewArgument(const std::vector<std::string>& arguments, bool& missing);

}  // namespace quillon::ui
