#include "support/FileRangeCopy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "support/StdioFileOE.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillon {

namespace {

#ifdef __linux__
constexpr std::size_t kChunk = 8 << 20;  // bytes a kernel copy call takes
#endif

bool BufferedCopy(std::FILE* in, std::uint64_t offset, std::uint64_t count, std::FILE* out, int& error) {
    if (!SeekFile(in, offset)) {
        error = errno ? errno : EIO;
        return false;
    }
    std::vector<char> buffer(1 << 20);
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        const std::size_t n = std::fread(buffer.data(), 1, chunk, in);
        if (n == 0) {
            if (!std::ferror(in)) break;  // the end of the file
            error = errno ? errno : EIO;
            return false;
        }
        if (std::fwrite(buffer.data(), 1, n, out) != n) {
            error = errno ? errno : EIO;
            return false;
        }
        count -= n;
    }
    if (std::fflush(out) != 0) {  // a full disk shows here for the last part
        error = errno ? errno : EIO;
        return false;
    }
    return true;
}

}  // namespace

bool CopyFileRange(std::FILE* in, std::uint64_t offset, std::uint64_t count, std::FILE* out, int& error) {
    if (std::fflush(out) != 0) {
        error = errno ? errno : EIO;
        return false;
    }
#ifdef __linux__
    const int inFd = fileno(in), outFd = fileno(out);
    loff_t at = static_cast<loff_t>(offset);
    off_t written = ::lseek(outFd, 0, SEEK_CUR);  // where the copy lands in `out`
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunk));
        const ssize_t n = ::copy_file_range(inFd, &at, outFd, nullptr, chunk, 0);
        if (n > 0) {
            count -= static_cast<std::uint64_t>(n);
            // The disk starts writing what has been copied while the copy goes on: the flush
            // that follows the copy then has little left to wait for.
            if (written >= 0) {
                ::sync_file_range(outFd, written, n, SYNC_FILE_RANGE_WRITE);
                written += n;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Nothing copied: the end of the file, or a target the kernel will not copy to (it says
        // so by copying nothing or with one of these codes): the rest the ordinary way.
        if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
            errno == ETXTBSY || errno == EPERM) {
            return BufferedCopy(in, static_cast<std::uint64_t>(at), count, out, error);
        }
        error = errno;  // a full disk, an I/O error
        return false;
    }
    return true;
#else
    return BufferedCopy(in, offset, count, out, error);
#endif
}

int LastFileByte(std::FILE* file, std::uint64_t from) {
    if (!SeekFile(file, 0, SEEK_END)) return -1;
    const std::int64_t size = TellFile(file);
    if (size <= 0 || static_cast<std::uint64_t>(size) <= from || !SeekFile(file, static_cast<std::uint64_t>(size - 1)))
        return -1;
    const int c = std::fgetc(file);
    return c == EOF ? -1 : c;
}

}  // namespace quillon
