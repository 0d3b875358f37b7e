/*
 * Builds the request frames of a QRSP call one per call, inside the call's QrspStream.
 * BuildQrspFrame picks the builder by the kind of space. Ordinary spaces get read or write frames
 * of up to 64 elements each. Page spaces get a cycle of four frames per 256-byte page. Every frame
 * starts with Begin ('+', command, index), and FinishQrspFrame appends it to sendText with its
 * checksum. The stream carries the shared state: `done` in bytes, `pageStep`, and the command and
 * address that the reply parser checks the reply against.
 */
#include "device/QrspFrameBuilder.h"

#include "device/ValueType.h"

namespace quillon {

namespace {

constexpr unsigned kPage = 256;

void AppendHex32(std::string& text, std::uint32_t value) {
    // Four bytes, most significant first: 0x12345678 becomes "12345678".
    for (int shift = 24; shift >= 0; shift -= 8) AppendHexByte(text, (value >> shift) & 0xFF);
}

void Begin(QrspStream& s, unsigned command) {
    // The reply parser compares the reply's command with frameCommand and, when frameHasAddress is
    // set, its address bytes with frameAddress.
    s.frameCommand = static_cast<std::uint8_t>(command);
    s.frameHasAddress = false;
    s.frameText.clear();
    s.frameText += '+';
    AppendHexByte(s.frameText, command);
    // The index is taken from nextIndex as it stands; nothing here advances it.
    AppendHexByte(s.frameText, s.nextIndex);
}

void AppendBytes(std::string& text, std::initializer_list<unsigned> bytes) {
    for (unsigned b : bytes) AppendHexByte(text, b);
}

// Bits 6-7 of the count byte: 3 for 4-byte elements, 2 for 2-byte ones, 1 for any other size.
unsigned SizeCode(int elementSize) { return elementSize == 4 ? 3 : elementSize == 2 ? 2 : 1; }

void AppendElements(std::string& text, const std::uint8_t* data, unsigned n, int elementSize) {
    for (unsigned e = 0; e < n; ++e, data += elementSize)
        for (int b = elementSize - 1; b >= 0; --b) AppendHexByte(text, data[b]);
}

bool BuildOrdinary(QRSP_CALL_X& call, QrspStream& s) {
    const auto es = static_cast<unsigned>(call.elementSize);
    // `count` and `done` are in bytes, `remaining` is in whole elements; a tail shorter than one
    // element counts as nothing left.
    const std::uint64_t remaining = (call.count - s.done) / es;
    if (remaining == 0) return false;
    // The first frame takes the odd remainder so that all later ones are full: 100 elements go as
    // 36, then 64.
    const unsigned n = remaining % 64 ? static_cast<unsigned>(remaining % 64) : 64;
    const std::uint32_t at = call.address + s.done;
    Begin(s, call.write ? 0x2F : 0x2E);
    s.frameHasAddress = !call.write;  // a read's reply repeats the address; a write's does not
    s.frameAddress = at;
    AppendHex32(s.frameText, at);
    // A bit write sends one data byte with no count byte and advances `done` by 1 whatever the
    // element size.
    if (call.write && call.valueType == VtBit) {
        AppendHexByte(s.frameText, call.writeData[s.done]);
        s.done += 1;
        return true;
    }
    // 36 elements of 4 bytes give 0xC0 | 0x24 = 0xE4; 64 elements become 0 in the low six bits.
    AppendHexByte(s.frameText, (SizeCode(call.elementSize) << 6) | (n & 0x3F));
    if (call.write) AppendElements(s.frameText, call.writeData + s.done, n, call.elementSize);
    s.done += n * es;
    return true;
}

// Page selector from bits 16-23 of the offset within the space.
unsigned PageSelector(std::uint32_t base, unsigned x) {
    // Each listed base keeps the low 4, 5, 6 or 6 bits of `x` and sets its own flag bits. Any
    // other base forces the high nibble to F: x = 0x03 gives 0xF3.
    switch (base) {
        case 0x91000000: return (x & 0x0F) | 0x10;
        case 0x92000000: return (x & 0x1F) | 0x20;
        case 0x93000000: return (x & 0x3F) | 0x40;
        case 0x94000000: return (x & 0x3F) | 0x80;
        default: return (x | 0xF0) & 0xFF;
    }
}

bool BuildPage(QRSP_CALL_X& call, QrspStream& s) {
    // Only whole pages are moved; a shorter tail builds no frame.
    if (call.count - s.done < kPage) return false;
    // Bits 16-23 of the offset go into `p` and bits 8-15 into `h`; the low byte never reaches a
    // frame.
    const std::uint32_t offset = call.address + s.done - call.space.base;
    const unsigned p = PageSelector(call.space.base, (offset >> 16) & 0xFF);
    const unsigned h = (offset >> 8) & 0xFF;
    const int step = s.pageStep;
    // The step is kept in the stream from call to call. `done` advances only on step 3, so each
    // page takes four frames in this order.
    s.pageStep = (step + 1) % 4;
    if (!call.write) {
        switch (step) {
            case 0: Begin(s, 0x33); AppendBytes(s.frameText, {0x02, 0x07}); break;
            case 1: Begin(s, 0x33); AppendBytes(s.frameText, {0x00, 0x8A, p, h}); break;
            case 2: Begin(s, 0x34); AppendBytes(s.frameText, {0x02, 0x02, 0x07, 0xD0}); break;
            default: Begin(s, 0x33); AppendBytes(s.frameText, {0xFF, 0xC0, 0x00}); s.done += kPage; break;
        }
        return true;
    }
    switch (step) {
        case 0: Begin(s, 0x33); AppendBytes(s.frameText, {0x02, 0x07}); break;
        case 1:
            Begin(s, 0x33);
            AppendBytes(s.frameText, {0x01, 0xC1, 0x00});
            // All 256 data bytes are sent in memory order, a frame before the one that names the
            // page.
            for (unsigned i = 0; i < kPage; ++i) AppendHexByte(s.frameText, call.writeData[s.done + i]);
            break;
        case 2: Begin(s, 0x33); AppendBytes(s.frameText, {0x00, 0x8B, p, h}); break;
        default: {
            // The value is split into two bytes: 7998 gives 0x1F 0x3E, and 6000 gives 0x17 0x70.
            const unsigned wait = call.space.base == 0x95000000 ? 7998 : 6000;
            Begin(s, 0x34);
            AppendBytes(s.frameText, {0x02, 0x02, wait >> 8, wait & 0xFF});
            s.done += kPage;
            break;
        }
    }
    return true;
}

}  // namespace

void AppendHexByte(std::string& text, unsigned byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    text += kDigits[(byte >> 4) & 0xF];
    text += kDigits[byte & 0xF];
}

void FinishQrspFrame(QrspStream& s) {
    // The checksum is taken over all of sendText, the station prefix included, modulo 256.
    s.sendText += s.frameText;
    unsigned sum = 0;
    for (unsigned char c : s.sendText) sum += c;
    s.sendText += '#';
    AppendHexByte(s.sendText, sum & 0xFF);
    s.sendText += '\r';
    s.frameText.clear();
}

bool BuildQrspFrame(QRSP_CALL_X& call) {
    QrspStream& s = *call.stream;
    bool built = false;
    // A base whose top nibble is 9 but lies outside 0x91000000-0x95000000 is neither kind: nothing
    // is built and call.error is left as it was.
    if (call.space.IsOrdinary())
        built = BuildOrdinary(call, s);
    else if (call.space.IsPage())
        built = BuildPage(call, s);
    if (built) FinishQrspFrame(s);
    return built;
}

}  // namespace quillon
