#pragma once
// A C stdio file that keeps the system's explanation when it cannot be opened.

#include <cstdio>
#include <filesystem>
#include <string>

namespace quillon {

class CStdioFileOE {
public:
    CStdioFileOE() = default;
    CStdioFileOE(const CStdioFileOE&) = delete;
    CStdioFileOE& operator=(const CStdioFileOE&) = delete;
    virtual ~CStdioFileOE();

    // fopen modes ("rb", "wb", ...). On failure keeps the system's text in ErrorText().
    bool Open(const std::filesystem::path& path, const char* mode);
    void Close();
    std::FILE* Handle() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& ErrorText() const { return errorText_; }

private:
    std::FILE* file_ = nullptr;
    std::string errorText_;
};

}  // namespace quillon
