#pragma once
// Reads an archive CSV into a CArchiveData with the read-out's own parser (same header rules,
// same messages with row and column), the delimiter taken from the file's header, and then the
// status bytes of the check file beside it. The file is only read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "view/ArchiveData.h"
#include "view/ColumnSummary.h"

namespace quillon {
class CPrompter;
}

namespace quillon::view {

struct LoadOptions {
    // The delimiter when the header does not show one (the parser then names what is missing).
    std::string fallbackDelimiter = ";";
    // Called now and then with the share read (0–100); false stops the load.
    std::function<bool(unsigned percent)> progress;
    // Where the second of the file's two parts begins: the first line at or after this byte. 0:
    // the middle of a long file (a short one is read in one part). Tests choose it.
    std::uint64_t splitAt = 0;
};

// False when the file does not parse (the prompter has shown why) or the load was stopped.
bool LoadArchive(const std::filesystem::path& path, CArchiveData& data, CPrompter& prompter,
                 const LoadOptions& options = {});

// What the summary needs of the file: its rows' IDs and times, the problems, and each value
// column summed up as it is read (`data.values` stays empty). Both cores read, each a part of a long file.
bool LoadArchiveSummary(const std::filesystem::path& path, CArchiveData& data, std::vector<ColumnSummary>& columns,
                        CPrompter& prompter, const LoadOptions& options = {});

// Status cells of the check file `checkPath` for the rows of `data`: each of its blocks starts with
// "[ID] time" of the first record it covers, then one row of "status|0xHH" cells per record.
// False when there is no such file.
bool LoadCheckFile(const std::filesystem::path& checkPath, CArchiveData& data);

}  // namespace quillon::view
