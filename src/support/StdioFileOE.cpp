#include "support/StdioFileOE.h"

#include <cerrno>

#include "support/SystemErrorText.h"

namespace quillon {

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
