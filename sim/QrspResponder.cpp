#include "sim/QrspResponder.h"

#include <algorithm>
#include <exception>

namespace plcsim {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes hex pairs; stops at the first character that does not belong. Returns true when all of
// `text` was a whole number of pairs.
bool DecodeHex(std::string_view text, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    for (; i + 1 < text.size(); i += 2) {
        const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(std::uint8_t(hi << 4 | lo));
    }
    return i == text.size();
}

Reply Error(const std::vector<std::uint8_t>& request, std::uint8_t sub) {
    // With command and index known the error reply carries the index ('?'), otherwise not ('!').
    if (request.size() >= 2) return {'?', {request[0], request[1], sub}};
    return {'!', {request.empty() ? std::uint8_t(0) : request[0], sub}};
}

Reply Ok(const std::vector<std::uint8_t>& request) {
    return {'-', {request[0], request[1]}};
}

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Length byte of +2E/+2F: bits 7-6 the element size code, bits 5-0 the element count (0 = 64).
bool DecodeLength(std::uint8_t length, unsigned& elementSize, unsigned& elements) {
    static constexpr unsigned kSizes[] = {0, 1, 2, 4};
    elementSize = kSizes[length >> 6];
    elements = (length & 0x3F) ? (length & 0x3F) : 64;
    return elementSize != 0;
}

}  // namespace

std::string RenderReply(const Reply& reply, const ReplyStyle& style) {
    std::string text;
    text.reserve(8 + 2 * reply.bytes.size());
    if (style.prefixStation >= 0) {
        text += '@';
        text += kHex[(style.prefixStation >> 4) & 0xF];
        text += kHex[style.prefixStation & 0xF];
    }
    text += reply.start;
    for (std::uint8_t b : reply.bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    unsigned sum = 0;
    for (char c : text) sum += std::uint8_t(c);
    if (style.badChecksum) ++sum;
    text += '#';
    text += kHex[(sum >> 4) & 0xF];
    text += kHex[sum & 0xF];
    if (style.lower) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
        }
    }
    text += '\r';
    return text;
}

std::optional<Reply> QrspResponder::Answer(std::string_view line) {
    std::size_t pos = 0;
    if (!line.empty() && line[0] == '@') {
        const int hi = line.size() >= 3 ? HexValue(line[1]) : -1;
        const int lo = line.size() >= 3 ? HexValue(line[2]) : -1;
        if (hi < 0 || lo < 0) return Error({}, kSubFormat);
        lastPrefix_ = hi << 4 | lo;
        pos = 3;
    }
    // Station 31 reaches whichever station is on the line; before any prefix the line is ours.
    if (lastPrefix_ >= 0 && lastPrefix_ != station_ && lastPrefix_ != 31) return std::nullopt;

    if (pos >= line.size() || line[pos] != '+') return Error({}, kSubFormat);
    const std::size_t hash = line.find('#', pos);
    std::vector<std::uint8_t> bytes;
    const bool wellFormed = DecodeHex(
        line.substr(pos + 1, hash == std::string_view::npos ? std::string_view::npos : hash - pos - 1),
        bytes);

    if (hash == std::string_view::npos || line.size() != hash + 3 || HexValue(line[hash + 1]) < 0 ||
        HexValue(line[hash + 2]) < 0) {
        return Error(bytes, kSubFrameSum);
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < hash; ++i) sum += std::uint8_t(line[i]);
    if ((sum & 0xFF) != unsigned(HexValue(line[hash + 1]) << 4 | HexValue(line[hash + 2]))) {
        return Error(bytes, kSubChecksum);
    }
    if (!wellFormed || bytes.size() < 2) return Error(bytes, kSubFormat);
    try {
        return Dispatch(bytes);
    } catch (const std::exception&) {
        return Error(bytes, kSubInternal);  // a memory hook failed
    }
}

std::optional<Reply> QrspResponder::Handle(std::string_view line) {
    std::optional<Reply> reply = Answer(line);
    // A refused frame breaks a page sequence: the next page transfer starts from its first step.
    if (reply && reply->start != '-') step_ = PageStep::Idle;
    return reply;
}

Reply QrspResponder::Dispatch(const std::vector<std::uint8_t>& bytes) {
    switch (bytes[0]) {
        case 0x2E:
            return ReadMemory(bytes);
        case 0x2F:
            return WriteMemory(bytes);
        case 0x33:
        case 0x34:
            return PageFrame(bytes);
        default:
            return Error(bytes, kSubFormat);
    }
}

// +2E SS A3 A2 A1 A0 LEN -> -2E SS A3 A2 A1 A0 LEN DATA, each element most significant byte first.
Reply QrspResponder::ReadMemory(const std::vector<std::uint8_t>& bytes) {
    unsigned size, elements;
    if (bytes.size() != 7 || !DecodeLength(bytes[6], size, elements)) return Error(bytes, kSubFormat);
    const std::uint32_t address = Be32(&bytes[2]);
    const std::size_t count = std::size_t(size) * elements;
    const auto space = memory_.Map().Find(address);
    if (!space || IsPageSpace(space->base) || !memory_.Map().Covers(address, count))
        return Error(bytes, kSubAddress);

    Reply reply{'-', bytes};
    reply.bytes.resize(7 + count);
    std::uint8_t* data = reply.bytes.data() + 7;
    memory_.Load(address, data, count);
    if (size > 1) {
        for (std::size_t i = 0; i < count; i += size) std::reverse(data + i, data + i + size);
    }
    return reply;
}

// +2F SS A3 A2 A1 A0 LEN DATA, or the bit form +2F SS A3 A2 A1 A0 B (B = bit index, +8 to set).
Reply QrspResponder::WriteMemory(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 7) return Error(bytes, kSubFormat);
    const std::uint32_t address = Be32(&bytes[2]);
    const auto space = memory_.Map().Find(address);
    const bool direct = space && !IsPageSpace(space->base);

    if (bytes.size() == 7) {
        const std::uint8_t command = bytes[6];
        if (command > 15) return Error(bytes, kSubFormat);
        if (!direct) return Error(bytes, kSubAddress);
        memory_.StoreBit(address, command & 7, (command & 8) != 0);
        return Ok(bytes);
    }

    unsigned size, elements;
    if (!DecodeLength(bytes[6], size, elements)) return Error(bytes, kSubFormat);
    const std::size_t count = std::size_t(size) * elements;
    if (bytes.size() - 7 != count) return Error(bytes, kSubLength);
    if (!direct || !memory_.Map().Covers(address, count)) return Error(bytes, kSubAddress);
    std::vector<std::uint8_t> data(bytes.begin() + 7, bytes.end());
    if (size > 1) {
        for (std::size_t i = 0; i < count; i += size) std::reverse(data.begin() + i, data.begin() + i + size);
    }
    memory_.Store(address, data.data(), count);
    return Ok(bytes);
}

// P names the space and bits 16-23 of the offset, H bits 8-15.
bool QrspResponder::SelectPage(std::uint8_t p, std::uint8_t h) {
    std::uint32_t base, x;
    if (p >= 0x10 && p <= 0x1F)
        base = 0x91000000, x = p & 0x0F;
    else if (p >= 0x20 && p <= 0x3F)
        base = 0x92000000, x = p & 0x1F;
    else if (p >= 0x40 && p <= 0x7F)
        base = 0x93000000, x = p & 0x3F;
    else if (p >= 0x80 && p <= 0xBF)
        base = 0x94000000, x = p & 0x3F;
    else if (p >= 0xF0)
        base = 0x95000000, x = p & 0x0F;
    else
        return false;
    const std::uint32_t offset = x << 16 | std::uint32_t(h) << 8;
    const auto space = memory_.Map().ByBase(base);
    if (!space || offset + 256 > space->size) return false;
    pageAddress_ = base + offset;
    return true;
}

// Page read:  +33 SS 02 07; +33 SS 00 8A P H; +34 SS 02 02 07 D0; +33 SS FF C0 00 (the reply has the page).
// Page write: +33 SS 02 07; +33 SS 01 C1 00 <256 bytes>; +33 SS 00 8B P H; +34 SS 02 02 <6000 or 7998>.
Reply QrspResponder::PageFrame(const std::vector<std::uint8_t>& bytes) {
    const std::uint8_t* f = bytes.data() + 2;
    const std::size_t n = bytes.size() - 2;
    const PageStep step = step_;
    step_ = PageStep::Idle;  // every error leaves the sequence; success sets the next step below

    if (bytes[0] == 0x34) {
        if (n != 4 || f[0] != 0x02 || f[1] != 0x02) return Error(bytes, kSubFormat);
        const unsigned number = unsigned(f[2]) << 8 | f[3];
        if (step == PageStep::ReadSelected) {
            if (number != 2000) return Error(bytes, kSubPageRead);
            step_ = PageStep::ReadArmed;
            return Ok(bytes);
        }
        if (step == PageStep::WriteSelected) {
            const unsigned expected = (pageAddress_ >> 24) == 0x95 ? 7998 : 6000;
            if (number != expected) return Error(bytes, kSubPageWrite);
            memory_.Store(pageAddress_, pageData_.data(), pageData_.size());
            return Ok(bytes);
        }
        return Error(bytes, number == 2000 ? kSubPageRead : kSubPageWrite);
    }

    if (n == 2 && f[0] == 0x02 && f[1] == 0x07) {
        step_ = PageStep::Opened;
        return Ok(bytes);
    }
    if (n == 4 && f[0] == 0x00 && (f[1] == 0x8A || f[1] == 0x8B)) {
        const bool read = f[1] == 0x8A;
        if (step != (read ? PageStep::Opened : PageStep::WriteLoaded)) {
            return Error(bytes, read ? kSubPageRead : kSubPageWrite);
        }
        if (!SelectPage(f[2], f[3])) return Error(bytes, kSubAddress);
        step_ = read ? PageStep::ReadSelected : PageStep::WriteSelected;
        return Ok(bytes);
    }
    if (n == 3 && f[0] == 0xFF && f[1] == 0xC0 && f[2] == 0x00) {
        if (step != PageStep::ReadArmed) return Error(bytes, kSubPageRead);
        Reply reply{'-', {bytes[0], bytes[1], 0x00, 0xC0}};
        reply.bytes.resize(4 + 256);
        memory_.Load(pageAddress_, reply.bytes.data() + 4, 256);
        return reply;
    }
    if (n == 3 + 256 && f[0] == 0x01 && f[1] == 0xC1 && f[2] == 0x00) {
        if (step != PageStep::Opened) return Error(bytes, kSubPageWrite);
        std::copy(f + 3, f + 3 + 256, pageData_.begin());
        step_ = PageStep::WriteLoaded;
        return Ok(bytes);
    }
    return Error(bytes, kSubFormat);
}

}  // namespace plcsim
