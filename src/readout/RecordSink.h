#pragma once
// Where a read-out hands the records it stored to another consumer (the command line prints them
// as JSON lines). A record is handed over only once it is in its file, after the swap of the
// archive's CSV file (or the rename of the change file) succeeded, so a record handed over is a
// record stored. The read-out presents the values; how the consumer writes them is its own affair.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readout/MbusValue.h"

namespace quillon {

// A value column of the archive's CSV file.
struct StoredColumn {
    unsigned column = 0;  // 1 for the first value cell of a row (after ID, date and time)
    std::string description, unit;  // the "Popis:" and "Jednotky:" cells
    // The meter whose value this is, from the meter descriptors the PLC reports (as the serial-number
    // row); none when the column's slot belongs to no meter.
    std::optional<unsigned> meterAddress;
    std::optional<std::uint32_t> meterSerial;
};

struct StoredArchive {
    unsigned archiveNumber = 0;
    std::string file;                  // the CSV file the records went into
    std::vector<StoredColumn> columns;  // value records only
};

struct StoredValueRecord {
    std::uint16_t id = 0;
    std::uint32_t time = 0;         // PLC time, as the row's date and time show it
    std::vector<ValueData> values;  // one for each of the archive's columns, in order
};

struct StoredChangeRecord {
    std::uint32_t time = 0;
    unsigned meterAddress = 0;
    unsigned event = 0;      // 1 new meter ID, 2 changed meter ID, 3 meter error; others undefined
    std::string eventText;   // the "Udalost" cell
    std::optional<std::uint32_t> meterSerial;  // the new ID of events 1 and 2
};

class CRecordSink {
public:
    virtual ~CRecordSink() = default;
    // Called for each stored record, oldest first.
    virtual void ValueRecord(const StoredArchive& archive, const StoredValueRecord& record) = 0;
    virtual void ChangeRecord(const StoredArchive& archive, const StoredChangeRecord& record) = 0;
};

}  // namespace quillon
