// The JSON lines of stored records: every kind of value becomes the number the CSV cell shows (with
// a decimal point), a date-time an ISO 8601 string, a value that was not presented null; checked by
// parsing the line back with the JSON library.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "cli/JsonRecordSink.h"

using namespace quillon;
using Json = nlohmann::json;

namespace {

// Copies the float's bytes into a 32-bit word, so a float value can be given as raw bits.
std::uint32_t FloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// An M-Bus type F date-time word.
std::uint32_t TypeF(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
    // Years are counted from 2000: for 2026, y = 26, which gives 26 & 7 = 2 at bit 21 and 26 >> 3
    // = 3 at bit 28.
    const unsigned y = year - 2000;
    // Minute from bit 0, hour from bit 8, day from bit 16 and month from bit 24; the cases add
    // 0x8000 for summer time and 0x80 for a date-time the meter marks not valid.
    return minute | hour << 8 | day << 16 | (y & 7) << 21 | month << 24 | (y >> 3) << 28;
}

// One value kind: a description, the value type code, the raw bytes as a number, the scale and the
// unit text.
struct Case {
    const char* what;
    unsigned code;
    std::uint64_t raw;
    double scale;
    const char* unit;
    const char* json;  // the value as the line must hold it
};

// Each case fills one column of the same record, so one JSON line carries all of them in this
// order.
const Case kCases[] = {
    {"signed 32-bit", 4, 0xFFFFFFFF, 1, "", "-1"},
    {"unsigned 32-bit", 12, 0xFFFFFFFF, 1, "", "4294967295"},
    {"scaled", 4, 12345678, 0.001, "m3", "12345.678"},
    {"scaled to a whole number", 4, 100, 0.01, "kWh", "1"},
    {"scaled to a small fraction", 4, 1, 0.00001, "", "1e-05"},
    {"scaled 48-bit counter", 14, 0xFFFFFFFFFFFF, 0.001, "MWh", "281474976710.655"},
    {"float", 5, FloatBits(123.456f), 1, "W", "123.456"},
    {"scaled float", 5, FloatBits(1.5f), 0.1, "W", "0.15"},
    {"signed 48-bit", 6, 0x800000000000, 1, "Wh", "-140737488355328"},
    {"unsigned 48-bit", 14, 0xFFFFFFFFFFFF, 1, "", "281474976710655"},
    {"largest 64-bit", 7, 0x7FFFFFFFFFFFFFFF, 1, "l", "9223372036854775807"},
    {"smallest 64-bit", 7, 0x8000000000000000, 1, "l", "-9223372036854775808"},
    {"date-time", 4, TypeF(2026, 1, 1, 4, 30), 1, "date-time", "\"2026-01-01T04:30\""},
    {"date-time in summer time", 4, TypeF(2026, 7, 1, 4, 30) | 0x8000, 1, "date-time", "\"2026-07-01T04:30\""},
    {"date-time the meter marks not valid", 4, TypeF(2026, 1, 1, 4, 30) | 0x80, 1, "date-time", "null"},
    {"float that is not a number", 5, 0x7FC00000, 1, "", "null"},
    {"unknown code", 0, 1, 1, "", "null"},
    {"code the CSV leaves empty", 13, 1, 1, "", "null"},
};

// Lays the raw value out least significant byte first in 8 bytes and presents it as JSON data.
ValueData Data(const Case& c) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(c.raw >> (8 * i));
    return PresentValueData(c.code, bytes, c.scale, c.unit);
}

std::string CsvText(const Case& c, const std::string& sep) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(c.raw >> (8 * i));
    std::string text;
    return PresentValue(c.code, bytes, c.scale, c.unit, sep, text) ? text : "??";
}

}  // namespace

TEST(JsonRecordSink, EveryKindOfValueReadsBackAsTheNumberTheCsvShows) {
    // The quotes in the path check JSON escaping.
    StoredArchive archive{2, "/data/byt \"A\"/teplo.csv", {}};
    // ID 65535 and a time that must come out as 2026-01-01T04:30:00.
    StoredValueRecord record{65535, 1767241800, {}};  // 01.01.2026 04:30:00
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        // Column numbers start at 1; each column uses meter address 1 and serial 12345678 until
        // some are reset below.
        archive.columns.push_back({static_cast<unsigned>(i + 1), c.what, c.unit, 1, 12345678});
        record.values.push_back(Data(c));
        // Only values that come out as numbers have CSV text to compare; null and date-time cases
        // skip this.
        if (Data(c).kind == ValueKind::Number) {
            // The same digits as the CSV cell, whatever its decimal separator.
            std::string csv = CsvText(c, ",");
            // A "," separator is used and then turned into ".", so the digits match the JSON
            // however the CSV separates decimals.
            std::replace(csv.begin(), csv.end(), ',', '.');
            EXPECT_EQ(csv, c.json) << c.what;
        }
    }
    // Quotes, a backslash and a non-ASCII dash in the description must survive escaping.
    archive.columns[0].description = "Teplo \"byt\" 1 – Elektřina\\";
    // A column with no meter address or serial must write both as null.
    archive.columns[1].meterAddress.reset();
    archive.columns[1].meterSerial.reset();

    const std::string line = cli::ValueRecordJson(archive, record);
    // One record is one line, with no newline inside it.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const Json j = Json::parse(line);
    EXPECT_EQ(j.at("archive"), 2);
    EXPECT_EQ(j.at("csv"), "/data/byt \"A\"/teplo.csv");
    EXPECT_EQ(j.at("id"), 65535);
    EXPECT_EQ(j.at("time"), "2026-01-01T04:30:00");
    ASSERT_EQ(j.at("values").size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        const Json& v = j.at("values")[i];
        EXPECT_EQ(v.at("value"), Json::parse(c.json)) << c.what;
        // Comparing the dumped text as well catches 64-bit values that went through a double and
        // lost their last digits.
        EXPECT_EQ(v.at("value").dump(), c.json) << c.what;  // 64-bit values to the last digit
        EXPECT_EQ(v.at("column"), i + 1);
        EXPECT_EQ(v.at("unit"), c.unit);
    }
    EXPECT_EQ(j.at("values")[0].at("description"), "Teplo \"byt\" 1 – Elektřina\\");
    EXPECT_EQ(j.at("values")[0].at("meter_address"), 1);
    EXPECT_EQ(j.at("values")[0].at("meter_serial"), 12345678);
    EXPECT_TRUE(j.at("values")[1].at("meter_address").is_null());
    EXPECT_TRUE(j.at("values")[1].at("meter_serial").is_null());
    // Index 10 is the largest 64-bit value, which must stay an integer instead of turning into a
    // floating-point number.
    EXPECT_TRUE(j.at("values")[10].at("value").is_number_integer());
}

// A path that is not UTF-8 (a Linux file name may be any bytes) does not stop the line; a line
// that cannot be written is noticed.
TEST(JsonRecordSink, LinesSurviveOddBytesAndFailedWritesAreNoticed) {
    // \x61 is 'a', written as an escape so it does not join the previous hex escape; 0xE8 on its
    // own is not valid UTF-8.
    const StoredArchive archive{1, "/data/\xE8\x61sy.csv", {}};
    const StoredChangeRecord change{1767241800, 2, 2, "!Zmena ID merice.", 1234};
    const Json j = Json::parse(cli::ChangeRecordJson(archive, change));
    // The invalid byte becomes U+FFFD, while the rest of the path is kept; the literal is split so
    // that 'a' does not extend the hex escape.
    EXPECT_EQ(j.at("csv"), "/data/\xEF\xBF\xBD" "asy.csv");
    EXPECT_EQ(j.at("time"), "2026-01-01T04:30:00");
    EXPECT_EQ(j.at("meter_address"), 2);
    EXPECT_EQ(j.at("event"), 2);
    EXPECT_EQ(j.at("event_text"), "!Zmena ID merice.");
    EXPECT_EQ(j.at("meter_serial"), 1234);

    // The sink writes one line per record to the stream it is given.
    std::ostringstream out;
    cli::CJsonRecordSink sink(out);
    sink.ChangeRecord(archive, change);
    // A change record with no meter serial writes it as null.
    sink.ChangeRecord(archive, {1767241800, 3, 3, "!Chybny stav merice (DataErr=1,AppErr=0x1A).", std::nullopt});
    EXPECT_FALSE(sink.Failed());
    std::istringstream lines(out.str());
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second));
    EXPECT_TRUE(Json::parse(second).at("meter_serial").is_null());

    // After the stream fails, the next record sets Failed; the earlier lines do not.
    out.setstate(std::ios::badbit);
    sink.ChangeRecord(archive, change);
    EXPECT_TRUE(sink.Failed());
}
