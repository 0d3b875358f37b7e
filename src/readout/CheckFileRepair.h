#pragma once
// The check file beside an archive CSV holds one status row per data row of the CSV, in blocks
// that each begin with a marker row "[ID] time". A read-out cut short between writing the check
// file and putting the new CSV in place leaves it with rows for records the CSV never received;
// an edit by hand can leave it short. The CSV is the truth: surplus rows are cut off the end,
// missing ones are filled in with empty cells after a marker row of their first record.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

struct CheckFileRepair {
    enum Kind { InStep, Trimmed, Padded } kind = InStep;
    std::uint64_t rows = 0;  // status rows removed or added
};

struct CheckFileSubject {
    std::FILE* csv = nullptr;        // the CSV, open for reading; its position is left undefined
    std::uint64_t dataStart = 0;     // where its first data row begins
    bool csvHasRows = false;
    std::string_view delimiter;      // in the files' bytes
    unsigned numColumns = 0;
    std::string_view lineEnd = "\n";
};

// The marker row that begins a block of status rows: the ID and time of the block's first record,
// then one delimiter per further value column (no line end).
std::string CheckMarkerRow(std::uint16_t id, std::uint32_t time, std::string_view delimiter, unsigned numColumns);

// Brings the check file at `checkPath` in step with the CSV. A missing or empty check file is
// left alone (there is nothing to keep in step). False when it could not be read or changed;
// `error` says why.
bool RepairCheckFile(const CheckFileSubject& subject, const std::filesystem::path& checkPath, CheckFileRepair& done,
                     std::string& error);

}  // namespace quillon
