#include "readout/MbusValue.h"

#include <array>
#include <charconv>
#include <cstring>

#include <fmt/format.h>
#include <fmt/printf.h>


namespace quillon {

namespace {

std::string WithSeparator(std::string text, const std::string& sep) {
    if (sep == ".") return text;
    if (auto pos = text.find('.'); pos != std::string::npos) text.replace(pos, 1, sep);
    return text;
}

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::string DateTimeText(std::uint32_t v) {
    unsigned minute = v & 0x3F, hour = (v >> 8) & 0x1F, day = (v >> 16) & 0x1F, month = (v >> 24) & 0x0F;
    unsigned y = ((v >> 21) & 0x07) | (((v >> 28) & 0x0F) << 3);
    if (minute > 58) minute = 59;
    if (hour > 22) hour = 23;
    if (day == 0) day = 1;
    if (month < 1 || month > 12) month = 12;
    unsigned year = y == 0 ? 2000 : y <= 69 ? 2000 + y : y <= 98 ? 1900 + y : 1999;
    std::string text = fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", day, month, year, hour, minute);
    if (v & 0x8000) text += " DST";
    if (v & 0x80) text += " {not valid}";
    return text;
}

}  // namespace

const char* MediumName1(unsigned code) {
    static constexpr std::array<const char*, 16> kNames = {
        "Other", "Oil",  "Electricity", "Gas",        "Heat",        "Steam",         "Hot water",
        "Water", "Heat cost allocator", "!Reserved",  "Gas mode 2",  "Heat mode 2",   "Hot water mode 2",
        "Water mode 2", "Heat cost allocator mode 2", "!Reserved"};
    return code < kNames.size() ? kNames[code] : "??";
}

const char* MediumName2(unsigned code) {
    static constexpr std::array<const char*, 26> kNames = {
        "Other",          "Oil",          "Electricity",  "Gas",
        "Heat (outlet)",  "Steam",        "Hot water",    "Water",
        "Heat cost allocator", "Compressed air", "Cooling load meter (outlet)", "Cooling load meter (inlet)",
        "Heat (inlet)",   "Heat/Cooling load meter", "Bus/System", "Unknown medium",
        "!Reserved",      "!Reserved",    "!Reserved",    "!Reserved",
        "!Reserved",      "!Reserved",    "Cold water",   "Dual water",
        "Pressure",       "A/D converter"};
    return code < kNames.size() ? kNames[code] : "!Reserved";
}

std::string FormatScaled(double value, const std::string& sep) {
    return WithSeparator(fmt::sprintf("%.15g", value), sep);
}

std::string FormatFloat(float value, double scale, const std::string& sep) {
    if (scale == 1.0) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        return WithSeparator(std::string(buf, r.ptr), sep);
    }
    return WithSeparator(fmt::sprintf("%.7g", static_cast<double>(value) * scale), sep);
}

bool PresentValue(unsigned code, const std::uint8_t* raw, double scale, const char* unit, const std::string& sep,
                  std::string& text) {
    text.clear();
    if (code > 15 || code == 0) return false;
    if (code == 13 || code == 15) return true;

    const std::uint32_t low = U32(raw);
    if (code == 4 && unit && std::strcmp(unit, "date-time") == 0) {
        text = DateTimeText(low);
        return true;
    }
    if (code == 5) {
        float f;
        std::memcpy(&f, &low, sizeof f);
        text = FormatFloat(f, scale, sep);
        return true;
    }
    bool isSigned = code <= 7;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    switch (code) {
        case 4: s = static_cast<std::int32_t>(low); break;
        case 6: {
            auto high = static_cast<std::int16_t>(raw[4] | raw[5] << 8);
            s = static_cast<std::int64_t>(high) * 0x100000000LL + low;
            break;
        }
        case 7: s = static_cast<std::int64_t>(std::uint64_t{low} | std::uint64_t{U32(raw + 4)} << 32); break;
        case 14: u = std::uint64_t{low} | std::uint64_t{static_cast<std::uint16_t>(raw[4] | raw[5] << 8)} << 32; break;
        default: u = low; break;  // 8, 12 and the rest: unsigned 32-bit
    }
    if (scale == 1.0) {
        text = isSigned ? fmt::format("{}", s) : fmt::format("{}", u);
    } else {
        text = FormatScaled(isSigned ? static_cast<double>(s) * scale : static_cast<double>(u) * scale, sep);
    }
    return true;
}

}  // namespace quillon
