#pragma once
// Reads an archive CSV into a CArchiveData with the read-out's own parser (same header rules,
// same messages with row and column), the delimiter taken from the file's header, and then the
// status bytes of the check file beside it. The file is only read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "view/ArchiveData.h"

namespace quillon {
class CPrompter;
}

namespace quillon::view {

struct LoadOptions {
    // The delimiter when the header does not show one (the parser then names what is missing).
    std::string fallbackDelimiter = ";";
    // Called now and then with the share read (0–100); false stops the load.
    std::function<bool(unsigned percent)> progress;
};

// False when the file does not parse (the prompter has shown why) or the load was stopped.
bool LoadArchive(const std::filesystem::path& path, CArchiveData& data, CPrompter& prompter,
                 const LoadOptions& options = {});

// Status cells of the check file `checkPath` for the rows of `data`: each of its blocks starts with
// "[ID] time" of the first record it covers, then one row of "status|0xHH" cells per record.
// False when there is no such file.
bool LoadCheckFile(const std::filesystem::path& checkPath, CArchiveData& data);

}  // namespace quillon::view
