/*
 * Builds the internal-error text, keeping only the file name of the path; a null path gives an
 * empty name.
 */
#include "support/Prompter.h"

#include <fmt/format.h>

namespace quillon {

std::string ProgramErrorText(const char* file, unsigned line) {
    std::string name = file ? std::filesystem::path(file).filename().string() : std::string();
    return fmt::format("PROGRAM ERROR\nFile: '{}'\nLine: {}", name, line);
}

}  // namespace quillon
