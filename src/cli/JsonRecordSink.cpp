#include "cli/JsonRecordSink.h"

#include <charconv>
#include <ostream>

#include "readout/PlcTime.h"

namespace quillon::cli {

namespace {

using Json = nlohmann::ordered_json;

// Paths and texts from files may hold bytes that are not UTF-8: they become U+FFFD rather than
// stopping the output.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

template <typename Number>
bool Parse(const std::string& text, Number& n) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, n);
    return r.ec == std::errc() && r.ptr == end;
}

Json Optional(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json ValueJson(const ValueData& value) {
    switch (value.kind) {
        case ValueKind::Number: {
            const std::string& t = value.text;
            // The CSV's own digits: an integer stays an integer of 64 bits, a decimal becomes the
            // double nearest to it, which prints back as the same digits (the CSV keeps at most 15).
            if (t.find_first_of(".eE") == std::string::npos) {
                if (std::int64_t i; t.starts_with('-') && Parse(t, i)) return i;
                if (std::uint64_t u; !t.starts_with('-') && Parse(t, u)) return u;
            }
            if (double d; Parse(t, d)) return d;
            return nullptr;
        }
        case ValueKind::DateTime: return value.text;
        case ValueKind::Empty:
        case ValueKind::Failed: break;
    }
    return nullptr;
}

std::string ValueRecordJson(const StoredArchive& archive, const StoredValueRecord& record) {
    Json values = Json::array();
    for (std::size_t i = 0; i < record.values.size() && i < archive.columns.size(); ++i) {
        const StoredColumn& c = archive.columns[i];
        values.push_back({{"column", c.column},
                          {"description", c.description},
                          {"unit", c.unit},
                          {"meter_address", Optional(c.meterAddress)},
                          {"meter_serial", Optional(c.meterSerial)},
                          {"value", ValueJson(record.values[i])}});
    }
    return Dump({{"archive", archive.archiveNumber},
                 {"csv", archive.file},
                 {"id", record.id},
                 {"time", FormatPlcTimeIso(record.time)},
                 {"values", std::move(values)}});
}

std::string ChangeRecordJson(const StoredArchive& archive, const StoredChangeRecord& record) {
    return Dump({{"archive", archive.archiveNumber},
                 {"csv", archive.file},
                 {"time", FormatPlcTimeIso(record.time)},
                 {"meter_address", record.meterAddress},
                 {"event", record.event},
                 {"event_text", record.eventText},
                 {"meter_serial", Optional(record.meterSerial)}});
}

void CJsonRecordSink::ValueRecord(const StoredArchive& archive, const StoredValueRecord& record) {
    Line(ValueRecordJson(archive, record));
}

void CJsonRecordSink::ChangeRecord(const StoredArchive& archive, const StoredChangeRecord& record) {
    Line(ChangeRecordJson(archive, record));
}

void CJsonRecordSink::Line(const std::string& text) {
    // Flushed line by line: a pipeline gets each record as soon as it is stored.
    out_ << text << '\n';
    out_.flush();
    if (!out_) failed_ = true;
}

}  // namespace quillon::cli
