#pragma once
// A temporary folder that is removed with everything in it, and a scoped environment variable.

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes `bytes` into the file `name` below the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Points the data folder at a fresh temporary folder (XDG_CONFIG_HOME) for the test's lifetime.
class ScopedDataHome {
public:
    ScopedDataHome() : env_("XDG_CONFIG_HOME", dir_.Path().string()) {}
    const std::filesystem::path& Base() const { return dir_.Path(); }
    std::filesystem::path DataFolder() const { return dir_.Path() / "KORVANEX"; }

private:
    TempDir dir_;
    ScopedEnv env_;
};

// While it lives, no file of the process may grow beyond `bytes`: a write past it fails with EFBIG,
// as one onto a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long old_ = 0;
    void (*oldSignal_)(int) = nullptr;
};

}  // namespace quillon::test
