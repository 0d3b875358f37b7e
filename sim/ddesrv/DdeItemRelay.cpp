/*
 * Carries out one DDE memory item against a PLC connection. The item is split on ';' into exactly
 * seven fields, checked field by field, and turned into a bit read or write or a typed memory read
 * or write through CKVDev. A small table maps each type name to the code passed to the PLC calls
 * and to its element size, and the same code picks the text form in FormatElement and
 * ParseElement. Every rejection returns nothing, with failure left as "malformed item" unless the
 * PLC call set its own error text.
 */
#include "DdeItemRelay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/KVDev.h"

namespace quillon::ddesrv {

namespace {

struct TypeInfo {
    const char* name;
    int code;
    int size;
};

// Each entry holds the name used in the item, the code handed to CKVDev and switched on in the
// formatters, and the bytes per element.
const TypeInfo kTypeInfos[] = {{"byte", 1, 1},     {"word", 2, 2},      {"int", 18, 2},
                               {"longword", 4, 4}, {"longint", 20, 4},  {"float", 36, 4}};

const TypeInfo* TypeByName(const std::string& name) {
    for (const TypeInfo& t : kTypeInfos)
        if (name == t.name) return &t;
    return nullptr;
}

// Empty parts are kept: "a;;b" gives three parts and "" gives one, so a missing field changes the
// count.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// The whole text must be a number: "1F" in base 10 fails at the F.
bool Unsigned(const std::string& text, int base, unsigned long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, base);
    return *end == '\0';
}

// One element in the text a DDE server of this kind writes (printf forms of the C runtime).
std::string FormatElement(const TypeInfo& t, const std::uint8_t* p) {
    char text[64];
    std::uint16_t u16;
    std::int16_t s16;
    std::uint32_t u32;
    std::int32_t s32;
    float f;
    switch (t.code) {
        case 1: std::snprintf(text, sizeof text, "%hu", static_cast<unsigned short>(p[0])); break;
        case 2: std::memcpy(&u16, p, 2); std::snprintf(text, sizeof text, "%hu", u16); break;
        case 18: std::memcpy(&s16, p, 2); std::snprintf(text, sizeof text, "%hd", s16); break;
        case 4: std::memcpy(&u32, p, 4); std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(u32)); break;
        case 20: std::memcpy(&s32, p, 4); std::snprintf(text, sizeof text, "%ld", static_cast<long>(s32)); break;
        default:
            std::memcpy(&f, p, 4);
            // This is true only for NaN, which gets a fixed text instead of snprintf's own.
            if (f != f)
                std::snprintf(text, sizeof text, "-1.#QNAN0e+000");
            else
                std::snprintf(text, sizeof text, "%e", static_cast<double>(f));
            break;
    }
    return text;
}

bool ParseElement(const TypeInfo& t, const std::string& text, std::uint8_t* p) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (t.code == 36) {
        const float f = std::strtof(text.c_str(), &end);
        std::memcpy(p, &f, 4);
    } else {
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // A value too wide for the type keeps only its low bytes: 300 as a byte stores 0x2C.
        std::memcpy(p, &v, static_cast<std::size_t>(t.size));  // little-endian: the low bytes
    }
    // Text left after the number fails the element, e.g. "1.5" for a word.
    return *end == '\0';
}

}  // namespace

std::optional<std::string> RelayDdeItem(CKVDev& plc, const std::string& item, std::string& failure) {
    // mem ; read|write ; abs ; TYPE[?BIT] ; STATION ; xADDRESS ; REST
    const std::vector<std::string> f = Split(item, ';');
    failure = "malformed item";
    if (f.size() != 7 || f[0] != "mem" || (f[1] != "read" && f[1] != "write") || f[2] != "abs") return std::nullopt;
    const bool write = f[1] == "write";
    const std::size_t question = f[3].find('?');
    const TypeInfo* type = TypeByName(f[3].substr(0, question));
    unsigned long station = 0, address = 0, bit = 0;
    // The address is hex after an 'x': "x1A0" is 0x1A0.
    if (!type || !Unsigned(f[4], 10, station) || station > 31 || f[5].size() < 2 || f[5][0] != 'x' ||
        !Unsigned(f[5].substr(1), 16, address))
        return std::nullopt;
    if (question != std::string::npos && !Unsigned(f[3].substr(question + 1), 10, bit)) return std::nullopt;
    // The station is set on the connection before every request, so each item reaches the station
    // it names.
    plc.station = static_cast<std::uint8_t>(station);
    const auto at = static_cast<std::uint32_t>(address);

    if (question != std::string::npos) {  // a bit of a byte variable
        if (type->code != 1 || bit > 7) return std::nullopt;
        if (write) {
            if (f[6] != "0" && f[6] != "1") return std::nullopt;
            if (!plc.WriteBit(at, static_cast<std::uint8_t>(bit), f[6] == "1", false, nullptr)) {
                failure = plc.lastErrorText;
                return std::nullopt;
            }
            return "OK";
        }
        int value = 0;
        // A bit read wants an empty REST; otherwise it fails as malformed, keeping that text.
        if (!f[6].empty() || !plc.ReadBit(at, static_cast<std::uint8_t>(bit), value, false, nullptr)) {
            failure = f[6].empty() ? plc.lastErrorText : failure;
            return std::nullopt;
        }
        return value ? "1" : "0";
    }

    if (write) {
        // ##V1#V2#...#Vm##
        const std::string& data = f[6];
        // Five characters is the least: "##5##" holds one value while "####" is refused, and an
        // empty value such as the one in "##1##2##" fails in ParseElement.
        if (data.size() < 5 || data.compare(0, 2, "##") != 0 || data.compare(data.size() - 2, 2, "##") != 0)
            return std::nullopt;
        const std::vector<std::string> values = Split(data.substr(2, data.size() - 4), '#');
        std::vector<std::uint8_t> bytes(values.size() * static_cast<std::size_t>(type->size));
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!ParseElement(*type, values[i], bytes.data() + i * type->size)) return std::nullopt;
        if (!plc.WriteMem(at, bytes.data(), static_cast<std::int32_t>(bytes.size()), type->code, false, nullptr)) {
            failure = plc.lastErrorText;
            return std::nullopt;
        }
        return "OK";
    }

    unsigned long count = 0;
    // Counts run from 1 to 63; e.g. 63 floats read 252 bytes.
    if (f[6].compare(0, 6, "count:") != 0 || !Unsigned(f[6].substr(6), 10, count) || count == 0 || count > 63)
        return std::nullopt;
    auto bytes = plc.ReadMem(at, static_cast<std::int32_t>(count * type->size), type->code, false, nullptr);
    if (!bytes) {
        failure = plc.lastErrorText;
        return std::nullopt;
    }
    // A single element comes back bare; more are framed like a write, e.g. two words 5 and 7 give
    // "##5#7##".
    if (count == 1) return FormatElement(*type, bytes.get());
    std::string reply = "##";
    for (unsigned long i = 0; i < count; ++i) reply += FormatElement(*type, bytes.get() + i * type->size) + "#";
    return reply + "#";
}

}  // namespace quillon::ddesrv
