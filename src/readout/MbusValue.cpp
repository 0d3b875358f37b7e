/*
 * Decodes raw little-endian M-Bus data-field bytes into text. PresentValue chooses the integer
 * width and signedness from the code, reads a float, or passes a date-time to DecodeMbusDateTime,
 * then formats the result with scaling and the caller's decimal separator. PresentValueData reuses
 * PresentValue with a point separator. It sorts the result into a number, an ISO date-time, empty
 * or failed by parsing that text again. The medium tables map medium codes to display names.
 */
#include "readout/MbusValue.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <fmt/printf.h>


namespace quillon {

namespace {

// Only the first point is replaced, since the numeric texts produced here hold at most one.
// Example: "12.5" with "," becomes "12,5".
std::string WithSeparator(std::string text, const std::string& sep) {
    if (sep == ".") return text;
    if (auto pos = text.find('.'); pos != std::string::npos) text.replace(pos, 1, sep);
    return text;
}

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool IsDateTime(unsigned code, const char* unit) { return code == 4 && unit && std::strcmp(unit, "date-time") == 0; }

}  // namespace

MbusDateTime DecodeMbusDateTime(std::uint32_t v) {
    MbusDateTime dt;
    // Minutes and hours are clamped to their range, a day of zero becomes 1, and a month outside
    // 1..12 becomes 12.
    dt.minute = std::min(v & 0x3Fu, 59u);
    dt.hour = std::min((v >> 8) & 0x1Fu, 23u);
    dt.day = std::max((v >> 16) & 0x1Fu, 1u);
    dt.month = (v >> 24) & 0x0F;
    if (dt.month < 1 || dt.month > 12) dt.month = 12;
    // The 7-bit year is split: its low three bits sit at bits 21..23 and its high four at bits
    // 28..31. Example: 6 in the low part and 3 in the high part give 6 | 24 = 30, which is the
    // year 2030.
    const unsigned y = ((v >> 21) & 0x07) | (((v >> 28) & 0x0F) << 3);
    dt.year = y == 0 ? 2000 : y <= 69 ? 2000 + y : y <= 98 ? 1900 + y : 1999;
    // Bit 15 flags summer time and bit 7 the invalid marker; neither affects the clamped fields.
    dt.summerTime = (v & 0x8000) != 0;
    dt.invalid = (v & 0x80) != 0;
    return dt;
}

namespace {

std::string DateTimeText(std::uint32_t v) {
    const MbusDateTime dt = DecodeMbusDateTime(v);
    std::string text = fmt::format("{:02}.{:02}.{:04} {:02}:{:02}", dt.day, dt.month, dt.year, dt.hour, dt.minute);
    if (dt.summerTime) text += " DST";
    if (dt.invalid) text += " {not valid}";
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

// "%.15g" keeps 15 significant digits, so 12345678 scaled by 0.001 prints as 12345.678 without
// binary noise in the last places.
std::string FormatScaled(double value, const std::string& sep) {
    return WithSeparator(fmt::sprintf("%.15g", value), sep);
}

std::string FormatFloat(float value, double scale, const std::string& sep) {
    // Unscaled, to_chars gives the shortest text that reads back as the same float. Scaled values
    // go through double and "%.7g", which is roughly a float's precision.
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
    // Code 0 and codes above 15 fail. Codes 13 and 15 succeed with empty text, which
    // PresentValueData reports as Empty.
    if (code > 15 || code == 0) return false;
    if (code == 13 || code == 15) return true;

    // The low four bytes are read for every code that gets this far, so raw must hold at least
    // four bytes. Codes 6, 7 and 14 also read beyond them.
    const std::uint32_t low = U32(raw);
    if (IsDateTime(code, unit)) {
        text = DateTimeText(low);
        return true;
    }
    // Code 5 reinterprets the 32-bit pattern as a float through memcpy rather than a pointer cast.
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
            // Code 6 is a 48-bit signed value. Bytes 4..5 form the signed high half, which is
            // multiplied by 2^32 and added to the unsigned low half. Example: high -1 and low
            // 0xFFFFFFFF give -4294967296 + 4294967295 = -1.
            auto high = static_cast<std::int16_t>(raw[4] | raw[5] << 8);
            s = static_cast<std::int64_t>(high) * 0x100000000LL + low;
            break;
        }
        // Code 7 assembles all 64 bits and reinterprets them as signed.
        case 7: s = static_cast<std::int64_t>(std::uint64_t{low} | std::uint64_t{U32(raw + 4)} << 32); break;
        // Code 14 is a 48-bit value built like code 6, but with an unsigned high half.
        case 14: u = std::uint64_t{low} | std::uint64_t{static_cast<std::uint16_t>(raw[4] | raw[5] << 8)} << 32; break;
        default: u = low; break;  // 8, 12 and the rest: unsigned 32-bit
    }
    // Unscaled integers print every digit exactly. A scaled one goes through double, which holds
    // integers exactly only up to 2^53.
    if (scale == 1.0) {
        text = isSigned ? fmt::format("{}", s) : fmt::format("{}", u);
    } else {
        text = FormatScaled(isSigned ? static_cast<double>(s) * scale : static_cast<double>(u) * scale, sep);
    }
    return true;
}

ValueData PresentValueData(unsigned code, const std::uint8_t* raw, double scale, const char* unit) {
    ValueData data;
    // Date-times are handled first, so one marked invalid fails here instead of becoming the CSV's
    // "{not valid}" text.
    if (IsDateTime(code, unit)) {
        const MbusDateTime dt = DecodeMbusDateTime(U32(raw));
        if (dt.invalid) return data;
        data.kind = ValueKind::DateTime;
        data.text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour, dt.minute);
        return data;
    }
    // The point separator is forced so that from_chars below can parse the text.
    if (!PresentValue(code, raw, scale, unit, ".", data.text)) return data;
    if (data.text.empty()) {
        data.kind = ValueKind::Empty;
        return data;
    }
    // Every text here is a number, except the "nan" and "inf" of a float or of an absurd scale.
    double number = 0;
    const char* end = data.text.data() + data.text.size();
    auto r = std::from_chars(data.text.data(), end, number);
    // Text that does not parse fully as a finite number, such as "nan" or "inf", leaves the kind
    // Failed with empty text.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(number)) {
        data.text.clear();
        return data;
    }
    data.kind = ValueKind::Number;
    return data;
}

}  // namespace quillon
