#pragma once
// The records a read-out stored, as JSON Lines: one object a line, written as each archive's file
// is safely in place.

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "readout/RecordSink.h"

namespace quillon::cli {

// A number as a JSON number (integers exactly, up to 64 bits), a date-time as its ISO 8601
// string, anything that was not presented as null.
nlohmann::ordered_json ValueJson(const ValueData& value);

// One line each, without its line end.
std::string ValueRecordJson(const StoredArchive& archive, const StoredValueRecord& record);
std::string ChangeRecordJson(const StoredArchive& archive, const StoredChangeRecord& record);

class CJsonRecordSink : public CRecordSink {
public:
    explicit CJsonRecordSink(std::ostream& out) : out_(out) {}
    void ValueRecord(const StoredArchive& archive, const StoredValueRecord& record) override;
    void ChangeRecord(const StoredArchive& archive, const StoredChangeRecord& record) override;
    // A line could not be written (a full disk, a closed pipe with SIGPIPE ignored).
    bool Failed() const { return failed_; }

private:
    void Line(const std::string& text);

    std::ostream& out_;
    bool failed_ = false;
};

}  // namespace quillon::cli
