/*
 * Converts text between Windows-1250 bytes and UTF-8. Utf8SequenceLength is the one validator:
 * IsValidUtf8 walks a whole text with it, and DecodeUtf8 uses it to choose between assembling a
 * code point and passing a lone byte through. AnsiToUtf8 uses the whole-text verdict to decide
 * between copying and converting. Cp1250ToUtf8 indexes the 128-entry table and Utf8ToCp1250
 * searches the same table, so both directions share one mapping.
 */
#include "support/AnsiCodePage.h"

#include <array>

namespace quillon {

namespace {

// Windows-1250, bytes 0x80..0xFF. Bytes without a character keep their own value, as the
// system conversion does.
constexpr std::array<char16_t, 128> kCp1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Length of the UTF-8 sequence at `pos`, or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(pos);
    if (c < 0x80) return 1;
    std::size_t len;
    char32_t cp;
    // The lead byte fixes the length and its payload bits: 110xxxxx gives 2 bytes with 5 bits,
    // 1110xxxx gives 3 with 4, and 11110xxx gives 4 with 3. A stray continuation byte, or 0xF8 and
    // up, gives 0.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid rather than read past the end.
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(pos + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(pos + i) & 0x3F);
    }
    // kMin is indexed by length and holds the smallest code point that needs that many bytes, so
    // overlong forms are refused. C0 80 decodes to 0, below 0x80, and gives 0; C3 A9 decodes to
    // 0xE9 and gives 2.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t len = Utf8SequenceLength(bytes, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

// The byte count follows from the size of the code point: 0xE9 is below 0x800 and becomes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    // Utf8SequenceLength has already checked every continuation byte, so the loop below only
    // strips their prefixes. A length of 0 falls to the single-byte branch, and the byte comes
    // back as its own value; pos must be inside the text.
    std::size_t len = Utf8SequenceLength(text, pos);
    auto c = static_cast<unsigned char>(text[pos]);
    if (len <= 1) {
        ++pos;
        return c;
    }
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    pos += len;
    return cp;
}

std::string Cp1250ToUtf8(std::string_view bytes) {
    std::string out;
    // Reserves an eighth more than the input for high bytes that grow to two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else AppendUtf8(out, kCp1250High[c - 0x80]);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view bytes) {
    // One invalid sequence anywhere makes the whole text Windows-1250; pure ASCII is valid UTF-8
    // and comes back unchanged.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1250ToUtf8(bytes);
}

bool Utf8ToCp1250(std::string_view utf8, std::string& out) {
    out.clear();
    bool exact = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char found = 0;
        // Linear search with the first match taken. Undecodable bytes arrive here as
        // U+0080..U+00FF and are looked up like any other code point.
        for (std::size_t i = 0; i < kCp1250High.size(); ++i) {
            if (kCp1250High[i] == cp) {
                found = static_cast<char>(0x80 + i);
                break;
            }
        }
        if (found) out += found;
        else {
            out += '?';
            exact = false;
        }
    }
    return exact;
}

}  // namespace quillon
