/*
 * Holds an exclusive, non-blocking advisory lock on a file for as long as one open handle
 * (Windows) or descriptor (POSIX) stays open. TryLock opens or creates the file and locks it, and
 * TryLockShared picks a folder shared by the machine's users before locking a file in it. Both
 * drop any lock the object already held before taking a new one. Release, the destructor and move
 * assignment close the handle, which is what frees the lock, and moves hand the handle over so
 * only one object ever closes it.
 */
#include "support/FileLock.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "support/SystemErrorText.h"

namespace fs = std::filesystem;

namespace quillon {

// The members start empty through their default initializers, so the Release inside the assignment
// finds nothing to close.
CFileLock::CFileLock(CFileLock&& other) noexcept { *this = std::move(other); }

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept {
    if (this != &other) {
        // Drops this object's own lock first; without it the overwritten handle would stay open
        // and keep the file locked.
        Release();
#ifdef _WIN32
        // Exchange leaves the source empty, so its destructor does not close the handle this
        // object now owns.
        handle_ = std::exchange(other.handle_, nullptr);
#else
        fd_ = std::exchange(other.fd_, -1);
#endif
    }
    return *this;
}

CFileLock::~CFileLock() { Release(); }

#ifdef _WIN32

bool CFileLock::Held() const { return handle_ != nullptr; }

void CFileLock::Release() {
    if (handle_) CloseHandle(handle_);  // closing the handle releases its locks
    handle_ = nullptr;
}

CFileLock::Result CFileLock::TryLock(const fs::path& path, std::string& error) {
    Release();
    // The share flags let other processes open, write or delete the file; only LockFileEx
    // excludes, and OPEN_ALWAYS creates a missing file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(static_cast<int>(GetLastError()));
        return Result::Failed;
    }
    // A range far beyond any content, so that readers of the file are never blocked.
    OVERLAPPED at{};
    // The locked byte lies at offset 0x40000000 × 2^32 = 2^62.
    at.OffsetHigh = 0x40000000;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        // Another handle holds the range: Busy, and `error` is left as it was.
        if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return Result::Busy;
        error = SystemErrorText(static_cast<int>(e));
        return Result::Failed;
    }
    handle_ = h;
    return Result::Held;
}

CFileLock::Result CFileLock::TryLockShared(const std::string& name, std::string& error) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec) / "quillon-locks";
    if (!ec) fs::create_directories(folder, ec);
    if (ec) {
        error = SystemErrorText(ec.value());
        return Result::Failed;
    }
    // TryLock releases whatever this object held.
    return TryLock(folder / name, error);
}

#else

bool CFileLock::Held() const { return fd_ >= 0; }

void CFileLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases its lock
    fd_ = -1;
}

CFileLock::Result CFileLock::TryLock(const fs::path& path, std::string& error) {
    Release();
    // O_CLOEXEC keeps programs started through exec from inheriting the descriptor and holding the
    // lock on after this process closes it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = ErrnoText(errno);
        return Result::Failed;
    }
    return LockOpened(fd, error);
}

CFileLock::Result CFileLock::LockOpened(int fd, std::string& error) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may change it; the descriptor is closed on every
        // failure, so the object never keeps an unlocked one.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::Busy;
        error = ErrnoText(e);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Held;
}

CFileLock::Result CFileLock::TryLockShared(const std::string& name, std::string& error) {
    // This path does not go through TryLock, so it releases itself.
    Release();
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // /run/lock is tried first, then the temporary folder, or /tmp when that folder cannot be
    // found; a folder that fails records its message in `error` and the next one is tried.
    for (const fs::path& folder : {fs::path("/run/lock"), ec ? fs::path("/tmp") : temp}) {
        const fs::path file = folder / name;
        // Another user's lock file is only opened, never created over (a sticky folder refuses
        // that); a read-only descriptor is enough for flock, and a link there is not followed.
        int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // Another process may create the file between the two opens; O_EXCL then fails with EEXIST
        // and the plain open is tried once more.
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            error = "'" + file.string() + "': " + ErrnoText(errno);
            continue;
        }
        return LockOpened(fd, error);
    }
    // Both folders failed; `error` holds the message of the last one.
    return Result::Failed;
}

#endif

// Works byte by byte: "a/b c" becomes "a_b_c", and a two-byte UTF-8 letter becomes "__"; an empty
// text gives an empty name.
std::string LockFileName(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                          c == '-' || c == '_';
        name += keep ? static_cast<char>(c) : '_';
    }
    return name;
}

}  // namespace quillon
