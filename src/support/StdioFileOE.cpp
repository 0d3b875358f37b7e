/*
 * Wraps a C stdio FILE so that a failed opening keeps the system's explanation in errorText_, and
 * adds 64-bit seek, tell and disk-sync helpers. Every opening first closes any file already held,
 * so one object can be reused for several files. On POSIX the checked openings work on a raw
 * descriptor (open, fstat, fchmod) and then hand it to Adopt, which wraps it with fdopen or closes
 * it; on Windows they end in Open with an fopen mode. A successful opening clears the error text,
 * so a non-empty ErrorText() belongs to the latest failure.
 */
#include "support/StdioFileOE.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/SystemErrorText.h"

namespace quillon {

bool SeekFile(std::FILE* file, std::uint64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), whence) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t TellFile(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

// These work on the descriptor, not on the stdio buffer, so data still in that buffer is not
// synced unless the caller flushes first.
bool SyncFile(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

CStdioFileOE::~CStdioFileOE() { Close(); }

bool CStdioFileOE::Open(const std::filesystem::path& path, const char* mode) {
    Close();
    // Cleared so that a failure which leaves errno unset can be told apart; it is then reported as
    // EIO rather than as "no error".
    errno = 0;
#ifdef _WIN32
    // The mode is plain ASCII, so widening each byte gives _wfopen its wide mode; the path's
    // c_str() is already wide there.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    file_ = _wfopen(path.c_str(), wideMode.c_str());
#else
    file_ = std::fopen(path.c_str(), mode);
#endif
    if (!file_) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    errorText_.clear();
    return true;
}

bool CStdioFileOE::CreateNew(const std::filesystem::path& path, const std::filesystem::path& like) {
#ifdef _WIN32
    (void)like;
    // The x flag makes the opening fail when the file already exists; `like` has no use on this
    // platform.
    return Open(path, "wxb");
#else
    Close();
    struct stat st {};
    // With `like` present the file is created readable by its owner only (0600) until its mode is
    // copied, so no one else can open it in between; otherwise 0666 less the umask applies. O_EXCL
    // refuses an existing file and O_NOFOLLOW a symbolic link.
    const bool haveLike = ::stat(like.c_str(), &st) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, haveLike ? 0600 : 0666);
    if (fd < 0) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    // The mode is masked with 07777, which keeps the permission, set-ID and sticky bits and drops
    // the file-type bits.
    if (haveLike) {
        // The group first: changing it may clear the set-group-ID bit that the mode then restores.
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) { /* not a member of that group: ours stays */ }
        ::fchmod(fd, st.st_mode & 07777);
    }
    // Adopt closes the descriptor if fdopen fails, so no descriptor is left open on failure.
    return Adopt(fd, "wb");
#endif
}

#ifndef _WIN32
bool CStdioFileOE::Adopt(int fd, const char* mode) {
    file_ = ::fdopen(fd, mode);
    if (!file_) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    errorText_.clear();
    return true;
}
#endif

bool CStdioFileOE::OpenForAppend(const std::filesystem::path& path) {
    return OpenPlain(path, false, "není obyčejný soubor (je to složka, zařízení nebo roura), nelze do něj zapisovat.");
}

bool CStdioFileOE::OpenRegular(const std::filesystem::path& path) {
    return OpenPlain(path, true, "není obyčejný soubor (je to složka, zařízení nebo roura), nelze jej číst.");
}

bool CStdioFileOE::OpenPlain(const std::filesystem::path& path, bool read, const char* refusal) {
    Close();
#ifdef _WIN32
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    // A missing path passes this check, so appending can create it and reading reports the
    // system's own not-found text.
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        errorText_ = refusal;
        return false;
    }
    return Open(path, read ? "rb" : "ab");
#else
    errno = 0;
    // Without waiting: a pipe is refused, not opened.
    const int flags = read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
    // 0666 matters only when appending creates the file. For reading, a FIFO opens at once and is
    // then refused by the fstat check; for appending, a FIFO without a reader already fails here
    // with ENXIO.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    struct stat st {};
    // A failed fstat is also treated as a refusal and reported with the refusal text, not the
    // system's.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errorText_ = refusal;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Non-blocking mode has just been cleared, so later stdio reads and writes wait normally.
    return Adopt(fd, read ? "rb" : "ab");
#endif
}

void CStdioFileOE::Close() {
    if (file_) {
        // fclose's result is ignored, so write errors have to be caught before this, as
        // WriteFileAtomically does with fflush.
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace quillon
