/*
 * Converts text to and from its escaped form one UTF-16 unit at a time. EscapeText splits code
 * points above U+FFFF into surrogate pairs before escaping each unit, and UnescapeText reads the
 * units back and joins pairs in its emit step.
 */
#include "support/EscapedText.h"

#include <fmt/format.h>

#include "support/AnsiCodePage.h"

namespace quillon {

namespace {

void AppendUnit(std::string& out, unsigned unit) {
    // DEL (127) and printable ASCII pass through unchanged. Undecodable UTF-8 bytes arrive as
    // 128–255 and come out as \xHH.
    if (unit == '\\') out += "\\\\";
    else if (unit == '\t') out += "\\t";
    else if (unit < 32 || (unit >= 128 && unit <= 255)) out += fmt::format("\\x{:02X}", unit);
    else if (unit >= 256) out += fmt::format("\\u{:04X}", unit);
    else out += static_cast<char>(unit);
}

bool ReadFixedDigits(std::string_view s, std::size_t pos, int count, int base, unsigned& value) {
    // Takes exactly count digits, with no sign or shorter form.
    if (pos + static_cast<std::size_t>(count) > s.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        char c = s[pos + static_cast<std::size_t>(i)];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    return true;
}

}  // namespace

std::string EscapeText(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp > 0xFFFF) {  // a UTF-16 pair, as the file has always stored it
            char32_t v = cp - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnit(out, cp);
        }
    }
    return out;
}

bool UnescapeText(std::string_view s, std::string& out) {
    out.clear();
    bool ok = true;
    char16_t pendingHigh = 0;
    // A high surrogate waits in pendingHigh. A following low surrogate completes it; anything else
    // first turns it into U+FFFD, and a lone low surrogate also becomes U+FFFD.
    auto emit = [&](char32_t unit) {
        if (pendingHigh && unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh = 0;
            return;
        }
        if (pendingHigh) {
            AppendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) pendingHigh = static_cast<char16_t>(unit);
        else if (unit >= 0xDC00 && unit <= 0xDFFF) AppendUtf8(out, 0xFFFD);
        else AppendUtf8(out, unit);
    };
    for (std::size_t pos = 0; pos < s.size();) {
        if (s[pos] != '\\') {
            emit(DecodeUtf8(s, pos));
            continue;
        }
        unsigned v = 0;
        if (pos + 1 < s.size() && s[pos + 1] == '\\') {
            emit('\\');
            pos += 2;
        } else if (pos + 1 < s.size() && s[pos + 1] == 't') {
            emit('\t');
            pos += 2;
        } else if (ReadFixedDigits(s, pos + 1, 3, 10, v) && v < 256) {
            emit(v);
            pos += 4;
        } else if (pos + 1 < s.size() && s[pos + 1] == 'x' && ReadFixedDigits(s, pos + 2, 2, 16, v)) {
            emit(v);
            pos += 4;
        } else if (pos + 1 < s.size() && s[pos + 1] == 'u' && ReadFixedDigits(s, pos + 2, 4, 16, v)) {
            emit(v);
            pos += 6;
        } else {
            // Only the backslash is consumed, so the characters after it are read as ordinary
            // text.
            ok = false;
            emit('\\');
            pos += 1;
        }
    }
    // A high surrogate at the very end has no partner.
    if (pendingHigh) AppendUtf8(out, 0xFFFD);
    return ok;
}

}  // namespace quillon
