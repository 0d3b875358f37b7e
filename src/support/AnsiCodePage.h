#pragma once
// The "ANSI code page" of the program's text files: Windows-1250 (Czech). Files are read as
// UTF-8 when they are valid UTF-8, else as Windows-1250; our own strings are UTF-8.

#include <string>
#include <string_view>

namespace quillon {

// The byte-order mark some editors put at the start of a UTF-8 file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsValidUtf8(std::string_view bytes);
// Bytes of a text file → UTF-8.
std::string AnsiToUtf8(std::string_view bytes);
// Windows-1250 bytes → UTF-8, always (no UTF-8 detection).
std::string Cp1250ToUtf8(std::string_view bytes);
// UTF-8 → Windows-1250; characters the code page lacks become '?'. False when any was replaced.
bool Utf8ToCp1250(std::string_view utf8, std::string& out);

// Decodes one code point at `pos` (advancing it); invalid bytes decode as themselves (U+0080..U+00FF).
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace quillon
