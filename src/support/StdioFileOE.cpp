#include "support/StdioFileOE.h"

#include <cerrno>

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

void CStdioFileOE::Close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace quillon
