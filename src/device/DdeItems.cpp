/*
 * Builds the item strings of DDE reads and writes and parses replies. A fixed table gives each
 * value type its name, element size and text width. Writes format elements copied from a byte
 * buffer, and reads parse text back into that buffer. In both cases each element is copied with
 * memcpy in host byte order.
 */
#include "device/DdeItems.h"

#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <limits>

#include "device/ValueType.h"

namespace quillon {

namespace {

// Each entry gives code, item name, bytes per element and text width. For example, byte's width 4
// gives 252/4 = 63 elements per read and 216/4 = 54 per write.
const DdeValueType kTypes[] = {
    {VtByte, "byte", 1, 4},      {VtWord, "word", 2, 6},     {VtInt, "int", 2, 7},
    {VtLongword, "longword", 4, 11}, {VtLongint, "longint", 4, 12}, {VtFloat, "float", 4, 15},
    {VtBit, "bit", 1, 1},
};

// What a real server sends for a float that is not a number; its room is the type's width.
constexpr std::string_view kQnan = "-1.#QNAN0e+000";
// The bit pattern stored in place of the QNAN text.
constexpr std::uint32_t kMostNegativeFloat = 0xFF7FFFFFu;

// memcpy lets an element sit at any offset in the byte buffer without alignment.
template <typename T>
void Store(std::uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);
}

template <typename T>
T Load(const std::uint8_t* in) {
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// Parses into the widest type of the same signedness, then checks T's range. For a byte, "300"
// parses but exceeds 255, so the result is null. The end pointer is returned so the caller can
// check the separator that follows.
template <typename T>
const char* ParseInteger(const char* first, const char* last, std::uint8_t* out) {
    using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    Wide value{};
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return nullptr;
    Store(out, static_cast<T>(value));
    return end;
}

// Parses one value at `first`; returns where it ends, null when there is none.
const char* ParseValue(const DdeValueType& t, const char* first, const char* last, std::uint8_t* out) {
    switch (t.code) {
        case VtByte: return ParseInteger<std::uint8_t>(first, last, out);
        case VtWord: return ParseInteger<std::uint16_t>(first, last, out);
        case VtInt: return ParseInteger<std::int16_t>(first, last, out);
        case VtLongword: return ParseInteger<std::uint32_t>(first, last, out);
        case VtLongint: return ParseInteger<std::int32_t>(first, last, out);
        case VtFloat: {
            // The QNAN text is checked before from_chars, which cannot read it, and parsing
            // continues after its 14 characters.
            if (std::string_view(first, last - first).starts_with(kQnan)) {
                Store(out, kMostNegativeFloat);
                return first + kQnan.size();
            }
            float value{};
            auto [end, ec] = std::from_chars(first, last, value);
            if (ec != std::errc()) return nullptr;
            Store(out, value);
            return end;
        }
        default: return nullptr;
    }
}

std::string FormatValue(const DdeValueType& t, const std::uint8_t* in) {
    switch (t.code) {
        case VtByte: return fmt::format("{}", in[0]);
        case VtWord: return fmt::format("{}", Load<std::uint16_t>(in));
        case VtInt: return fmt::format("{}", Load<std::int16_t>(in));
        case VtLongword: return fmt::format("{}", Load<std::uint32_t>(in));
        case VtLongint: return fmt::format("{}", Load<std::int32_t>(in));
        case VtFloat: return fmt::format("{:e}", static_cast<double>(Load<float>(in)));
        default: return {};
    }
}

}  // namespace

const DdeValueType* FindDdeValueType(int code) {
    for (const DdeValueType& t : kTypes)
        if (t.code == code) return &t;
    return nullptr;
}

// Example: byte, station 31, address 0x1A0, count 4 gives "mem;read;abs;byte;31;x1A0;count:4"
// (address in uppercase hex).
std::string DdeReadItem(const DdeValueType& t, unsigned station, std::uint32_t address, unsigned count) {
    return fmt::format("mem;read;abs;{};{};x{:X};count:{}", t.name, station, address, count);
}

std::string DdeWriteItem(const DdeValueType& t, unsigned station, std::uint32_t address, const std::uint8_t* data,
                         unsigned count) {
    // Example: word, station 3, address 0x10, elements 1 and 2 give
    // "mem;write;abs;word;3;x10;##1#2##". Each value brings its own '#', and the final '#' closes
    // the list.
    std::string item = fmt::format("mem;write;abs;{};{};x{:X};##", t.name, station, address);
    for (unsigned i = 0; i < count; ++i) {
        item += FormatValue(t, data + std::size_t{i} * t.size);
        item += '#';
    }
    item += '#';
    return item;
}

// The bit number follows the type name after '?'; the read form ends at the address separator.
std::string DdeReadBitItem(const DdeValueType& t, unsigned bit, unsigned station, std::uint32_t address) {
    return fmt::format("mem;read;abs;{}?{};{};x{:X};", t.name, bit, station, address);
}

std::string DdeWriteBitItem(const DdeValueType& t, unsigned bit, unsigned station, std::uint32_t address,
                            bool value) {
    return fmt::format("mem;write;abs;{}?{};{};x{:X};{}", t.name, bit, station, address, value ? '1' : '0');
}

bool ParseDdeReadReply(const DdeValueType& t, const std::string& reply, unsigned count, std::uint8_t* out) {
    const char* p = reply.data();
    const char* const last = p + reply.size();
    // A single element has no "##" framing, and its value must use up the whole reply.
    if (count == 1) {
        const char* end = ParseValue(t, p, last, out);
        return end == last;
    }
    // Several elements need "##" at both ends and room for them.
    if (count == 0 || reply.size() < 5 || !reply.starts_with("##") || !reply.ends_with("##")) return false;
    p += 2;
    // Example: count 2, reply "##12#34##". After "12" the '#' moves p to 5, and after "34" p moves
    // to 8. That equals last-1, the closing '#', so parsing succeeds.
    for (unsigned i = 0; i < count; ++i) {
        p = ParseValue(t, p, last, out + std::size_t{i} * t.size);
        if (!p || p == last || *p != '#') return false;
        ++p;
    }
    return p == last - 1;  // the closing '#'
}

std::string DdeUnexpectedReplyText(const std::string& reply) {
    return "Přijat neočekávaný datový řetezec:\n\"" + reply + "\"";
}

}  // namespace quillon
