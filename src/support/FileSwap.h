#pragma once
// Putting a complete new copy of a file in place of the file, keeping the old one under a backup
// name, so that at no moment does the file's name name nothing or a partial file.

#include <filesystem>

namespace quillon {

// Writes the file's metadata and folder entry to disk (file and its folder on POSIX).
bool FlushFileAndFolder(const std::filesystem::path& file);
// Writes a folder's entries to disk (renames and links in it); true on Windows, where the
// file system does it with the rename.
bool FlushFolder(const std::filesystem::path& folder);

struct FileSwapResult {
    enum Step { Done, Backup, Replace } failedAt = Done;  // which step failed
    int error = 0;                                         // errno of that step
    bool Ok() const { return failedAt == Done; }
};

// `fresh` (complete and flushed) replaces `file`, whose content becomes `backup` (an older backup
// goes). POSIX: the file is hard-linked to the backup name, then the fresh copy is renamed over it,
// which replaces it in one step; where the file system has no hard links, the file is renamed to
// the backup and the fresh copy to the file (a crash between leaves the backup and the fresh copy,
// which the next start recognises). Windows: ReplaceFileW. Each step is tried twice, 250 ms apart.
// Backup failed: nothing changed. Replace failed: the file is as it was, `fresh` is still there.
FileSwapResult SwapInFreshCopy(const std::filesystem::path& file, const std::filesystem::path& fresh,
                               const std::filesystem::path& backup);

}  // namespace quillon
