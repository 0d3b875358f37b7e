#include "device/QrspReplyParser.h"

#include <algorithm>

#include "device/QrspErrorText.h"
#include "device/QrspFrameBuilder.h"

namespace quillon {

namespace {

struct CharTables {
    signed char hex[256];      // digit value, -1 for other characters
    unsigned char upper[256];  // lower-case hex digits as upper case

    constexpr CharTables() : hex(), upper() {
        for (int c = 0; c < 256; ++c) {
            hex[c] = -1;
            upper[c] = static_cast<unsigned char>(c);
        }
        for (int c = '0'; c <= '9'; ++c) hex[c] = static_cast<signed char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c) hex[c] = static_cast<signed char>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c) {
            hex[c] = static_cast<signed char>(c - 'a' + 10);
            upper[c] = static_cast<unsigned char>(c - 'a' + 'A');
        }
    }
};
constexpr CharTables kChars;

int HexValue(char c) { return kChars.hex[static_cast<unsigned char>(c)]; }

void PostReadProgress(QRSP_CALL_X& call, QrspStream& s) {
    if (call.hwnd) s.lastPercent = PostProgress(call, s.stored, call.count, s.lastPercent);
}

// Takes reply byte number `k` (k >= 3) of a read; false (with call.error) to stop the parse.
bool Store(QRSP_CALL_X& call, QrspStream& s, int k, std::uint8_t byte) {
    if (s.store == QrspStore::None) return true;
    if (s.store == QrspStore::Page) {
        if (s.replyCommand != 0x33) return true;
        if (k == 4) s.pageData = byte == 0xC0;
        if (!s.pageData || k < 5 || k > 260) return true;
    } else if (k < 8) {
        if (s.stored >= call.count) {
            call.error = qrsp::ErrTooMany;
            return false;
        }
        return true;
    }
    if (s.stored >= call.count) {
        call.error = qrsp::ErrTooMany;
        return false;
    }
    s.bufferStart[s.stored++] = byte;
    PostReadProgress(call, s);
    return true;
}

// Lower-case digits count as their upper-case form, as if the reply had been turned into upper
// case before it was summed.
void AddToSum(QrspStream& s, char c) {
    s.sum = static_cast<std::uint8_t>(s.sum + kChars.upper[static_cast<unsigned char>(c)]);
}

void StartReply(QrspStream& s, char c) {
    AddToSum(s, c);
    s.replyStart = c;
    s.digitCount = 0;
    s.byteCount = 0;
    s.inReply = true;
    s.inChecksum = false;
    s.checksumDigits = 0;
    s.pageData = false;
}

void EndReply(QrspStream& s) {
    s.sum = 0;
    s.replyStart = 0;
    s.digitCount = 0;
    s.byteCount = 0;
    s.inReply = false;
    s.inChecksum = false;
    s.checksumDigits = 0;
}

// A reply that answers another request than the one in flight (a late reply of an earlier call,
// which a USB link still hands out after that call gave up): it is read to its end and dropped,
// and the call keeps waiting for its own reply.
void SkipStaleReply(QRSP_CALL_X& call, QrspStream& s) {
    s.staleReply = true;
    if (call.error == qrsp::ErrReply) call.error = 0;
}

// The byte that completes a pair of data digits; false (with call.error) to stop the parse.
bool TakeByte(QRSP_CALL_X& call, QrspStream& s, std::uint8_t byte) {
    const int k = ++s.byteCount;
    s.lastByte = byte;
    if (k >= 3 && k <= 6 && s.frameHasAddress && (s.replyStart == '-' || s.replyStart == '*') &&
        byte != ((s.frameAddress >> (8 * (6 - k))) & 0xFF)) {
        SkipStaleReply(call, s);
        return true;
    }
    if (k == 1) {
        if (s.replyStart == 0) {
            call.error = qrsp::ErrFrame;
            return false;
        }
        if (s.replyStart == '@') {  // station prefix done; the real start character follows
            s.replyStart = 0;
            s.byteCount = 0;
            return true;
        }
        s.replyCommand = byte;
        // An error reply without index may not know the command (it then echoes 0).
        if (byte != s.frameCommand && s.replyStart != '!') {
            SkipStaleReply(call, s);
            return true;
        }
        if (s.replyStart == '*' || s.replyStart == '!') s.byteCount = 2;  // these carry no index
        return true;
    }
    if (k == 2) {
        s.replyIndex = byte;
        if (byte != s.expectedIndex) {
            call.error = qrsp::ErrIndex;
            return false;
        }
        return true;
    }
    if (call.error == 0) return Store(call, s, k, byte);
    return true;
}

}  // namespace

std::string_view FilterQrspReply(std::string_view raw) {
    if (!raw.empty() && raw.front() == '>') return {};
    return raw;
}

namespace {

// Whole data bytes of a reply going into the read buffer, taken two digits at a time, at most
// `limit` of them. Stops at anything else, which the general parser then handles. False on error.
// Kept apart from the parser so that its few values stay in registers.
[[gnu::noinline]] void TakeDataRun(QRSP_CALL_X& call, QrspStream& s, const char*& p, const char* end,
                                   std::size_t limit) {
    // Only what fits the buffer; a data byte beyond it is left to the general parser (error 13).
    std::size_t n = std::min<std::size_t>(limit, static_cast<std::size_t>(end - p) / 2);
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, call.count - s.stored));
    const char* in = p;
    std::uint8_t* const out = s.bufferStart + s.stored;
    unsigned sum = 0;
    std::size_t i = 0;
    for (; i < n; ++i, in += 2) {
        const auto a = static_cast<unsigned char>(in[0]), b = static_cast<unsigned char>(in[1]);
        const int high = kChars.hex[a], low = kChars.hex[b];
        if ((high | low) < 0) break;
        sum += kChars.upper[a] + kChars.upper[b];
        out[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    if (i == 0) return;
    s.sum = static_cast<std::uint8_t>(s.sum + sum);
    s.lastByte = out[i - 1];
    s.byteCount += static_cast<int>(i);
    p = in;
    if (!call.hwnd) {
        s.stored += i;
        return;
    }
    for (std::size_t k = 0; k < i; ++k) {  // progress is posted byte by byte
        ++s.stored;
        PostReadProgress(call, s);
    }
}

// How many of the following bytes are plain buffer data (0: let the general parser decide).
int DataRunLength(const QRSP_CALL_X& call, const QrspStream& s) {
    if (s.digitCount != 0 || s.inChecksum || call.error != 0 || s.staleReply) return 0;
    if (s.replyStart != '-' && s.replyStart != '*') return 0;
    if (s.store == QrspStore::Ordinary) return s.byteCount >= 7 ? 1 << 30 : 0;
    if (s.store == QrspStore::Page && s.replyCommand == 0x33 && s.pageData && s.byteCount >= 4)
        return 260 - s.byteCount;
    return 0;
}

}  // namespace

QrspParse ParseQrspReply(QRSP_CALL_X& call, std::string_view text) {
    QrspStream& s = *call.stream;
    bool final = false;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        if (const int run = DataRunLength(call, s)) {
            TakeDataRun(call, s, p, end, static_cast<std::size_t>(run));
            if (p == end) break;
        }
        const char c = *p++;
        if (s.staleReply) {
            if (c == '\r' || c == '\n') {
                s.staleReply = false;
                EndReply(s);
            }
            continue;
        }
        const int v = HexValue(c);
        if (v >= 0) {
            if (s.inChecksum) {
                if (s.checksumDigits >= 2) {
                    call.error = qrsp::ErrFrame;
                    return QrspParse::Failed;
                }
                s.checksum = static_cast<std::uint8_t>((s.checksum << 4) | v);
                if (++s.checksumDigits == 2 && s.checksum != s.sum) {
                    call.error = qrsp::ErrChecksum;
                    return QrspParse::Failed;
                }
                continue;
            }
            AddToSum(s, c);
            if (s.digitCount == 0) {
                s.highNibble = static_cast<std::uint8_t>(v);
                s.digitCount = 1;
                continue;
            }
            s.digitCount = 0;
            if (!TakeByte(call, s, static_cast<std::uint8_t>((s.highNibble << 4) | v))) return QrspParse::Failed;
            continue;
        }
        switch (c) {
            case '-': case '*': case '@':
                if (call.error == qrsp::ErrReply) call.error = 0;
                StartReply(s, c);
                break;
            case '!': case '?':
                call.error = qrsp::ErrReply;
                StartReply(s, c);
                break;
            case '#':
                s.errorByte = s.lastByte;
                s.inChecksum = true;
                s.checksumDigits = 0;
                s.checksum = 0;
                break;
            case '\r': case '\n':
                if (!s.inReply) break;  // the second half of a CR LF pair
                if (call.error != 0) {
                    call.error |= s.errorByte << 8;
                    return QrspParse::Failed;
                }
                if (!s.inChecksum || s.checksumDigits != 2 || s.replyStart == 0 ||
                    (s.replyStart == '-' && s.byteCount < 2)) {
                    call.error = qrsp::ErrFrame;
                    return QrspParse::Failed;
                }
                if (s.replyStart == '-') s.expectedIndex = static_cast<std::uint8_t>(s.replyIndex + 1);
                EndReply(s);
                if (s.expectedIndex == s.nextIndex) final = true;
                break;
            default:  // any byte outside the reply alphabet, '+' included
                call.error = qrsp::ErrChar;
                return QrspParse::Failed;
        }
    }
    return final ? QrspParse::Final : QrspParse::More;
}

}  // namespace quillon
