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
    errno = 0;
#ifdef _WIN32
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
    return Open(path, "wxb");
#else
    Close();
    struct stat st {};
    const bool haveLike = ::stat(like.c_str(), &st) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, haveLike ? 0600 : 0666);
    if (fd < 0) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    if (haveLike) {
        // The group first: changing it may clear the set-group-ID bit that the mode then restores.
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) { /* not a member of that group: ours stays */ }
        ::fchmod(fd, st.st_mode & 07777);
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    errorText_.clear();
    return true;
#endif
}

bool CStdioFileOE::OpenForAppend(const std::filesystem::path& path) {
    Close();
#ifdef _WIN32
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        errorText_ = "není obyčejný soubor (je to složka, zařízení nebo roura), nelze do něj zapisovat.";
        return false;
    }
    return Open(path, "ab");
#else
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errorText_ = "není obyčejný soubor (je to složka, zařízení nebo roura), nelze do něj zapisovat.";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "ab");
    if (!file_) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    errorText_.clear();
    return true;
#endif
}

bool CStdioFileOE::OpenRegular(const std::filesystem::path& path) {
    Close();
    auto notRegular = [&] {
        errorText_ = "není obyčejný soubor (je to složka, zařízení nebo roura), nelze jej číst.";
        return false;
    };
#ifdef _WIN32
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) return notRegular();
    return Open(path, "rb");
#else
    errno = 0;
    // Without waiting: a pipe is refused, not opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        errorText_ = ErrnoText(errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    errorText_.clear();
    return true;
#endif
}

void CStdioFileOE::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace quillon
