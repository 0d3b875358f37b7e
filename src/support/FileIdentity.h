#pragma once
// Which file a path names, so that two spellings of one file compare equal: an existing file by
// its device and inode (a hard link or a symlink names the same file), a file not yet there by
// its normalised absolute path (symlinked folders resolved; without regard to case on Windows).

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon {

class FileIdentity {
public:
    // The identity of the file `path` names now (relative paths from the current folder).
    static FileIdentity Of(const std::filesystem::path& path);

    bool Exists() const { return exists_; }
    // The absolute path it resolves to (for messages and for files not yet there).
    const std::filesystem::path& Resolved() const { return resolved_; }

    friend bool operator==(const FileIdentity& a, const FileIdentity& b);

private:
    bool exists_ = false;
    std::uint64_t device_ = 0, inode_ = 0;
    std::filesystem::path resolved_;
    std::string key_;  // the resolved path as compared
};

// The final target of a chain of symlinks at `path` (the path itself when it is no symlink);
// relative link texts are taken from the link's folder. Gives up after 40 links.
std::filesystem::path FollowSymlinks(const std::filesystem::path& path);

}  // namespace quillon
