#include "device/QrspReplyParser.h"

#include "device/QrspErrorText.h"
#include "device/QrspFrameBuilder.h"

namespace quillon {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool PassesFilter(unsigned char c) {
    switch (c) {
        case '\r': case '\n': case '!': case '#': case '*': case '+': case '-': case '?': case '@': return true;
        default: return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
}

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

// Some PLCs answer in lower-case hex and make the checksum over the digits as sent, others over
// their upper-case form; a reply is good when it matches either. Without lower-case digits the
// two sums are the same.
void AddToSum(QrspStream& s, char c) {
    s.sum = static_cast<std::uint8_t>(s.sum + c);
    s.upperSum = static_cast<std::uint8_t>(s.upperSum + (c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c));
}

void StartReply(QrspStream& s, char c) {
    AddToSum(s, c);
    s.replyStart = c;
    s.digitCount = 0;
    s.byteCount = 0;
    s.inReply = true;
    s.inChecksum = false;
    s.checksumDigits = 0;
}

void EndReply(QrspStream& s) {
    s.sum = 0;
    s.upperSum = 0;
    s.replyStart = 0;
    s.digitCount = 0;
    s.byteCount = 0;
    s.inReply = false;
    s.inChecksum = false;
    s.checksumDigits = 0;
}

// The byte that completes a pair of data digits; false (with call.error) to stop the parse.
bool TakeByte(QRSP_CALL_X& call, QrspStream& s, std::uint8_t byte) {
    const int k = ++s.byteCount;
    s.lastByte = byte;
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

void FilterQrspReply(std::string_view raw, std::string& out) {
    out.clear();
    if (!raw.empty() && raw.front() == '>') return;
    for (unsigned char c : raw) {
        if (PassesFilter(c) || (c >= 'a' && c <= 'f'))
            out += static_cast<char>(c);
        else {
            out += "\\x";
            AppendHexByte(out, c);
        }
    }
}

QrspParse ParseQrspReply(QRSP_CALL_X& call, std::string_view text) {
    QrspStream& s = *call.stream;
    bool final = false;
    for (char c : text) {
        const int v = HexValue(c);
        if (v >= 0) {
            if (s.inChecksum) {
                if (s.checksumDigits >= 2) {
                    call.error = qrsp::ErrFrame;
                    return QrspParse::Failed;
                }
                s.checksum = static_cast<std::uint8_t>((s.checksum << 4) | v);
                if (++s.checksumDigits == 2 && s.checksum != s.sum && s.checksum != s.upperSum) {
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
            default:
                call.error = qrsp::ErrChar;
                return QrspParse::Failed;
        }
    }
    return final ? QrspParse::Final : QrspParse::More;
}

}  // namespace quillon
