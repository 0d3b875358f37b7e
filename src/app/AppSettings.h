#pragma once
// How CSV files are written and where the archive library's reference block lies in PLC memory;
// kept in "ArchSettings.xml" in the data folder.

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/LocaleInfo.h"

namespace quillon {

class CPrompter;

struct AppSettings {
    int delimiterFromSystem = 1;     // take the column delimiter from the user's list separator
    std::string csvDelim = ";";      // any number of characters
    int decimalLocale = LocaleInfo::kUserDefault;  // 1024 user's, −1 ".", 6156 ","
    std::uint32_t libRefAddr = 0x40;

    // The decimal separator the CSV writers use.
    std::string DecimalSeparator(const LocaleInfo& locale = LocaleInfo::FromEnvironment()) const {
        return locale.DecimalSeparator(decimalLocale);
    }
};

inline constexpr const char* kAppSettingsFileName = "ArchSettings.xml";

// Resets to the defaults, then reads the file over them. True only when the file was read and
// every present value was valid. Shows nothing; the list separator falls back when the user's
// cannot be told.
bool LoadAppSettings(AppSettings& settings, const LocaleInfo& locale = LocaleInfo::FromEnvironment());
bool LoadAppSettingsFrom(AppSettings& settings, const std::filesystem::path& file,
                         const LocaleInfo& locale = LocaleInfo::FromEnvironment());

// Writes the record into the file (creating the data folder); shows its own error.
bool SaveAppSettings(const AppSettings& settings, CPrompter& prompter);
bool SaveAppSettingsTo(const AppSettings& settings, const std::filesystem::path& file, CPrompter& prompter);

}  // namespace quillon
