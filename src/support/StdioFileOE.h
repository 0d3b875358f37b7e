#pragma once
// A C stdio file that keeps the system's explanation when it cannot be opened.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace quillon {

// Moves a stdio file's position to `offset` (whence: SEEK_SET, SEEK_CUR, SEEK_END), beyond 2 GiB too.
bool SeekFile(std::FILE* file, std::uint64_t offset, int whence = SEEK_SET);
// The file's position, -1 on failure.
std::int64_t TellFile(std::FILE* file);
// Writes what the file holds (its stdio buffer flushed before) through to the disk; false (errno
// set) when the system reports that it could not.
bool SyncFile(std::FILE* file);

class CStdioFileOE {
public:
    CStdioFileOE() = default;
    CStdioFileOE(const CStdioFileOE&) = delete;
    CStdioFileOE& operator=(const CStdioFileOE&) = delete;
    virtual ~CStdioFileOE();

    // fopen modes ("rb", "wb", ...). On failure keeps the system's text in ErrorText().
    bool Open(const std::filesystem::path& path, const char* mode);
    // Opens for reading ("rb") only a regular file: a folder, a device (/dev/zero never ends) or a
    // pipe (its open would wait for a writer) is refused with a text that names it.
    bool OpenRegular(const std::filesystem::path& path);
    // Opens a plain file for appending ("ab"), creating it when missing; anything else that is
    // there (a folder, a device, a pipe) is refused without waiting.
    bool OpenForAppend(const std::filesystem::path& path);
    // Creates a new file for writing ("wb"); it must not exist yet, and a symbolic link at `path`
    // is not followed. It gets the permissions and group of `like` when that names a file (what
    // its owner set on it stays), else the usual ones.
    bool CreateNew(const std::filesystem::path& path, const std::filesystem::path& like);
    void Close();
    std::FILE* Handle() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& ErrorText() const { return errorText_; }

private:
    // A plain file for reading, or for appending (created when missing); `refusal` otherwise.
    bool OpenPlain(const std::filesystem::path& path, bool read, const char* refusal);
#ifndef _WIN32
    // The stdio file of an open descriptor (closed on failure).
    bool Adopt(int fd, const char* mode);
#endif

    std::FILE* file_ = nullptr;
    std::string errorText_;
};

}  // namespace quillon
