#pragma once
// Creating the CSV file of a new archive with its eight header rows.

#include <filesystem>
#include <string>

#include "config/MeterDsc.h"

namespace quillon {

class CPrompter;

// The header rows for the values in use of `datas` (rows end with "\n"), as the bytes of the file:
// Windows-1250 unless the delimiter is not in that code page.
std::string ArchiveCsvHeader(const CMyPList<_mbus_dataDsc>& datas, const std::string& delimiter);

// Proposes "<settings file without extension>_arch_<n>.csv", lets the user choose the name, and
// writes the header. False when cancelled or the file cannot be written (the message was shown).
bool CreateArchiveCsv(const CMyPList<_mbus_dataDsc>& datas, const std::filesystem::path& settingsFile,
                      const std::string& delimiter, unsigned archiveNumber, CPrompter& prompter,
                      std::filesystem::path* created = nullptr);

}  // namespace quillon
