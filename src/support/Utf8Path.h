#pragma once
// File names are UTF-8 text everywhere in the program (command line, control files, settings).
// A path built from a plain std::string takes the bytes in the system's narrow code page on
// Windows, which garbles every name with a letter beyond ASCII ("měření.csv"); these two convert
// explicitly, and do nothing else on POSIX systems, where a path is its bytes.

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

std::filesystem::path Utf8Path(std::string_view text);
std::string PathUtf8(const std::filesystem::path& path);

}  // namespace quillon
