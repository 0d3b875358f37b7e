/*
 * Resolves a path to an absolute form with symlinks followed and, when the file exists, records
 * its device and inode. Off Windows, equality compares those numbers when both files exist and the
 * normalised path key otherwise.
 */
#include "support/FileIdentity.h"

#include <sys/stat.h>

#include <cwctype>

namespace fs = std::filesystem;

namespace quillon {

fs::path FollowSymlinks(const fs::path& path) {
    fs::path p = path;
    std::error_code ec;
    // Relative link texts are joined to the link's folder; a read error stops at the current link.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

FileIdentity FileIdentity::Of(const fs::path& path) {
    FileIdentity id;
    std::error_code ec;
    // A dangling symlink names the file it would create: its target.
    const fs::path target = FollowSymlinks(fs::absolute(path, ec));
    id.resolved_ = fs::weakly_canonical(target, ec);
    // weakly_canonical may fail, and the lexically normalised path is used instead.
    if (ec) id.resolved_ = target.lexically_normal();
#ifdef _WIN32
    struct _stat64 st {};
    id.exists_ = _wstat64(id.resolved_.c_str(), &st) == 0;
    std::wstring lower = id.resolved_.wstring();
    // Lowercased so that paths differing only in case give one key.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    id.key_ = fs::path(lower).string();
#else
    struct stat st {};
    id.exists_ = ::stat(id.resolved_.c_str(), &st) == 0;
    id.key_ = id.resolved_.string();
#endif
    if (id.exists_) {
        id.device_ = static_cast<std::uint64_t>(st.st_dev);
        id.inode_ = static_cast<std::uint64_t>(st.st_ino);
    }
    return id;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
#ifndef _WIN32
    if (a.exists_ && b.exists_) return a.device_ == b.device_ && a.inode_ == b.inode_;
#endif
    return a.key_ == b.key_;
}

}  // namespace quillon
