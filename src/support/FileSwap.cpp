/*
 * Puts a complete fresh copy of a file in place of the file, keeping the old content under a
 * backup name, and offers flushes that make folder changes durable on POSIX. SwapInFreshCopy runs
 * a backup step and then a replace step, each through Twice, and reports which step failed with
 * its error code. On Windows both steps are left to ReplaceFileW and the flushes do nothing.
 */
#include "support/FileSwap.h"

#include <cerrno>
#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quillon {

namespace {

// Runs `step` up to twice, 250 ms apart; the errno of the last failure in `error`.
template <typename Step>
bool Twice(Step step, int& error) {
    // After a success `error` is 0, which the caller reads as no failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        error = step();
        if (error == 0) return true;
    }
    return false;
}

#ifndef _WIN32
// A bare file name has an empty parent; "." lets the folder still be opened.
fs::path FolderOf(const fs::path& file) { return file.parent_path().empty() ? fs::path(".") : file.parent_path(); }

// Never yields 0 for a failed call (EIO when errno was not set), since Twice takes 0 as success.
int Errno(int r) { return r == 0 ? 0 : (errno ? errno : EIO); }

// Codes that mean the file system makes no hard links; the caller then falls back to renaming.
bool NoHardLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}
#endif

}  // namespace

bool FlushFolder(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return true;
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

bool FlushFileAndFolder(const fs::path& file) {
#ifdef _WIN32
    (void)file;
    return true;
#else
    bool ok = false;
    if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ok = ::fsync(fd) == 0;
        ::close(fd);
    }
    // The folder is flushed even when the file's fsync failed; true only when both succeeded.
    return FlushFolder(FolderOf(file)) && ok;
#endif
}

FileSwapResult SwapInFreshCopy(const fs::path& file, const fs::path& fresh, const fs::path& backup) {
    FileSwapResult result;
#ifdef _WIN32
    if (!Twice(
            [&] {
                if (ReplaceFileW(file.c_str(), fresh.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                 nullptr))
                    return 0;
                return static_cast<int>(GetLastError());
            },
            result.error)) {
        // ReplaceFileW leaves the file as it was unless it says it moved it away.
        result.failedAt = result.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ? FileSwapResult::Replace
                                                                             : FileSwapResult::Backup;
    }
    return result;
#else
    bool linked = false;
    const bool backedUp = Twice(
        [&] {
            // link refuses an existing target, so an old backup goes first; no backup at all is
            // fine.
            if (::unlink(backup.c_str()) != 0 && errno != ENOENT) return errno;
            // With the link the file's name keeps pointing at the old content until the rename
            // replaces it.
            if (::link(file.c_str(), backup.c_str()) == 0) {
                linked = true;
                return 0;
            }
            if (!NoHardLinks(errno)) return errno;
            // The rename fallback leaves the file's name empty until the fresh copy is renamed in.
            return Errno(::rename(file.c_str(), backup.c_str()));
        },
        result.error);
    if (!backedUp) {
        result.failedAt = FileSwapResult::Backup;
        return result;
    }
    // Only the rename fallback moved the file away; with the link it is still in place and needs
    // nothing.
    if (!Twice([&] { return Errno(::rename(fresh.c_str(), file.c_str())); }, result.error)) {
        // Without the link the file now has the backup's name: give it its own back.
        if (!linked) ::rename(backup.c_str(), file.c_str());
        result.failedAt = FileSwapResult::Replace;
    }
    // Runs after success and failure alike; its outcome does not enter the result.
    FlushFolder(FolderOf(file));
    return result;
#endif
}

}  // namespace quillon
