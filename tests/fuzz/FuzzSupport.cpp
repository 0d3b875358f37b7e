/*
 * Writes each fuzz input to a temporary file whose name carries the process ID, for readers that
 * need a path.
 */
#include "FuzzSupport.h"

#include <fstream>

#include <unistd.h>

namespace quillon::fuzz {

std::filesystem::path WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size) {
    // The process ID keeps parallel fuzzing processes from sharing one file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quillon-fuzz-" + std::to_string(::getpid()) + "-" + std::string(name));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace quillon::fuzz
