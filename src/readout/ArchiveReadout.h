#pragma once
// Writing what was read: new value records appended to the archive's CSV file through a new copy
// and a backup-and-rename swap, or the meter change records into a file of their own.

#include <optional>

#include "readout/MbusValue.h"
#include "readout/ReadoutContext.h"

namespace quillon {

// 1 when the archive was handled (also when nothing was new), 0 on failure.
int ProcArch_DRUV_v1(const _archHeader& header, const _arch_rdout_struct& rdout, ReadoutContext& ctx);

// The meter change records of the planned range into a CSV file the user names.
int WriteChangeRecords(const _archHeader& header, const _arch_rdout_struct& rdout, ReadoutContext& ctx);

// The text of one value cell of a data row, or "??".
std::string ValueCellText(const ArchCsvState& csv, unsigned column, const std::uint8_t* record, unsigned numValues,
                          const std::string& decimalSeparator);

// The same cell as data for other programs (ValueKind::Failed where the cell shows "??").
ValueData ValueCellData(const ArchCsvState& csv, unsigned column, const std::uint8_t* record, unsigned numValues);

// The index of the meter whose values include the record slot `slot`; none when no meter's do.
std::optional<std::size_t> MeterOfSlot(const MeterInfoState& meters, unsigned slot);

// The event and value texts of a change record.
void ChangeRecordTexts(const std::uint8_t* record, std::string& event, std::string& value);

}  // namespace quillon
