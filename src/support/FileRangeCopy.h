#pragma once
// Copying a part of one open file onto the end of another without passing it through our memory:
// the kernel's copy where the system has one (copy_file_range), large-buffer reads and writes
// otherwise.

#include <cstdint>
#include <cstdio>

namespace quillon {

inline constexpr std::uint64_t kToFileEnd = UINT64_MAX;

// Appends bytes [offset, offset + count) of `in` (fewer when the file ends first) to `out` at its
// current position; `out`'s buffered bytes go first. `in`'s position is left undefined. False
// when reading or writing failed, with the errno value in `error`.
bool CopyFileRange(std::FILE* in, std::uint64_t offset, std::uint64_t count, std::FILE* out, int& error);

// The file's last byte when it lies at or after offset `from`; -1 when it does not (the file ends
// before) or cannot be read.
int LastFileByte(std::FILE* file, std::uint64_t from = 0);

}  // namespace quillon
