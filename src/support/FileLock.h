#pragma once
// An exclusive advisory lock on a file, held while the object lives and released by the system
// when the process ends in any way, so no stale lock is ever left behind (flock on POSIX,
// LockFileEx on Windows). Other programs that do not ask for the lock are not hindered.

#include <filesystem>
#include <string>

namespace quillon {

class CFileLock {
public:
    enum class Result { Held, Busy, Failed };

    CFileLock() = default;
    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock();

    // Opens (creating it when missing) and locks `path` without waiting. Failed: the file could
    // not be opened; `error` says why.
    Result TryLock(const std::filesystem::path& path, std::string& error);
    void Release();
    bool Held() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The folder for the program's lock files, private to the user ($XDG_RUNTIME_DIR/quillon, else a
// folder of the user's own in the temporary folder). Empty when none can be made; `error` says why.
std::filesystem::path RuntimeFolder(std::string& error);

// A file name made of any text: letters, digits, ".", "-" and "_" kept, everything else "_".
std::string LockFileName(const std::string& text);

}  // namespace quillon
