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
    // The same on the lock file `name` (see LockFileName) in a folder that every user, session and
    // scheduler of the machine shares: /run/lock, else the temporary folder. (A user's runtime
    // folder would not do: a cron job has none, and the window's run would not meet it.)
    Result TryLockShared(const std::string& name, std::string& error);
    void Release();
    bool Held() const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    // Locks the open descriptor and keeps it, or closes it.
    Result LockOpened(int fd, std::string& error);
    int fd_ = -1;
#endif
};

// A file name made of any text: letters, digits, ".", "-" and "_" kept, everything else "_".
std::string LockFileName(const std::string& text);

}  // namespace quillon
