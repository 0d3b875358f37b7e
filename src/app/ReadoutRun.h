#pragma once
// The read-out run: from the control file to records appended to each archive's CSV file (or the
// meter change records written to a file of their own).

#include <optional>
#include <string>
#include <vector>

#include "app/AppState.h"

namespace quillon {

class CRecordSink;

struct ReadoutRunOptions {
    bool changeMode = false;
    // Read only this archive number (when the control file does not ask to choose one).
    std::optional<unsigned> archiveNumber;
    // Gets every record once it is stored in its file.
    CRecordSink* recordSink = nullptr;
    // Through this DDE server instead of the control file's connection (whose other settings,
    // such as the station, stay): a control file names only USB or TCP.
    std::optional<std::string> ddeService;
};

struct ReadoutJobResult {
    unsigned archiveNumber = 0;
    std::string csvPath;
    bool finished = false;
    std::uint32_t appended = 0;
    std::uint32_t lost = 0;     // overwritten in the PLC before they were read
    std::uint32_t skipped = 0;  // not appended: their time runs back
};

struct ReadoutRunResult {
    bool started = false;   // the PLC was reached and its archives found
    bool completed = false; // every job finished
    std::vector<ReadoutJobResult> jobs;
};

ReadoutRunResult RunReadout(CAppState& app, const ReadoutRunOptions& options = {});

}  // namespace quillon
