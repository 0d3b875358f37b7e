/*
 * Converts UTF-8 text to paths and back through std::u8string, which paths treat as UTF-8 on every
 * platform.
 */
#include "support/Utf8Path.h"

namespace quillon {

std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace quillon
