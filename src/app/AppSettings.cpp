#include "app/AppSettings.h"

#include <cstring>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "support/DataFolder.h"
#include "support/EscapedText.h"
#include "support/NumberText.h"
#include "support/Prompter.h"
#include "support/XmlFile.h"
#include "support/Utf8Path.h"

namespace quillon {

namespace {

constexpr const char* kRoot = "ArchVRX12";
constexpr const char* kUnexpected = "Neočekávaná chyba při ukládání nastavení.";

// "0x" followed by at least one hexadecimal digit; the digits up to the first other character
// must fit 32 bits.
bool ReadLibRefAddr(const char* text, std::uint32_t& value) {
    if (std::strncmp(text, "0x", 2) != 0) return false;
    std::uint32_t v = 0;
    int count = ReadBoundedHex(std::nullopt, text + 2, v);
    if (count <= 0) return false;
    value = v;
    return true;
}

void ApplySystemDelimiter(AppSettings& s, const LocaleInfo& locale, bool& result) {
    if (s.delimiterFromSystem != 1) return;
    if (auto sep = locale.ListSeparator()) {
        s.csvDelim = *sep;
        return;
    }
    s.delimiterFromSystem = 0;
    s.csvDelim = std::string(1, locale.UiIsEnglish() ? ',' : ';');
    result = false;
}

// A delimiter equal to the decimal separator would split every value into two cells, and one
// that begins with a digit or holds a double quote cannot delimit a data row (its ID, or the
// quoting, would swallow it: the file would never read back, and every read-out would append all
// records again). Such a delimiter gives way.
void KeepDelimiterApart(AppSettings& s, const LocaleInfo& locale) {
    const std::string decimal = s.DecimalSeparator(locale);
    const bool unusable = s.csvDelim.empty() || (s.csvDelim[0] >= '0' && s.csvDelim[0] <= '9') ||
                          s.csvDelim.find('"') != std::string::npos;
    if (unusable || s.csvDelim == decimal) s.csvDelim.assign(1, decimal == ";" ? ',' : ';');
}

// In the file a space is written "\x20": text of blanks alone is dropped by XML readers.
std::string FileEscapedDelimiter(const std::string& delimiter) {
    std::string out;
    for (char c : EscapeText(delimiter)) out += c == ' ' ? std::string("\\x20") : std::string(1, c);
    return out;
}

}  // namespace

bool LoadAppSettingsFrom(AppSettings& s, const std::filesystem::path& file, const LocaleInfo& locale) {
    s = AppSettings{};
    bool result = false;
    pugi::xml_document doc;
    // A delimiter of blanks alone, as older versions saved a space, is text too.
    if (!file.empty() && file.string().size() <= kMaxPathChars &&
        LoadXmlFile(doc, file, nullptr, pugi::parse_default | pugi::parse_ws_pcdata_single) == XmlLoad::Loaded) {
        result = true;
    }
    if (result) {
        pugi::xml_node root = doc.child(kRoot);
        if (root) {
            std::string delim = root.child("CsvDelim").text().get();
            if (!delim.empty()) {
                s.delimiterFromSystem = 0;
                UnescapeText(delim, s.csvDelim);  // a bad escape keeps the backslash; nothing to report here
            }
            std::string point = root.child("CsvDecPoint").text().get();
            if (!point.empty()) {
                if (point == ".") s.decimalLocale = LocaleInfo::kPoint;
                else if (point == ",") s.decimalLocale = LocaleInfo::kComma;
                else result = false;
            }
            if (pugi::xml_node lib = root.child("LibRefAddr")) {
                if (!ReadLibRefAddr(lib.text().get(), s.libRefAddr)) result = false;
            }
        }
    }
    ApplySystemDelimiter(s, locale, result);
    KeepDelimiterApart(s, locale);
    return result;
}

bool LoadAppSettings(AppSettings& s, const LocaleInfo& locale) {
    std::string folder, error;
    if (!GetDataFolder(folder, false, false, error)) {
        s = AppSettings{};
        bool result = false;
        ApplySystemDelimiter(s, locale, result);
        KeepDelimiterApart(s, locale);
        return false;
    }
    return LoadAppSettingsFrom(s, Utf8Path(folder + kAppSettingsFileName), locale);
}

bool SaveAppSettingsTo(const AppSettings& s, const std::filesystem::path& file, CPrompter& prompter) {
    pugi::xml_document doc;
    if (LoadXmlFile(doc, file) == XmlLoad::Broken) {
        prompter.Error(kUnexpected);
        return false;
    }
    pugi::xml_node root = doc.child(kRoot);
    if (!root) root = doc.append_child(kRoot);
    auto child = [&](const char* name) {
        pugi::xml_node n = root.child(name);
        return n ? n : root.append_child(name);
    };
    pugi::xml_node delim = child("CsvDelim"), point = child("CsvDecPoint"), lib = child("LibRefAddr");
    if (!root || !delim || !point || !lib) {
        prompter.Error(kUnexpected);
        return false;
    }
    delim.text().set(s.delimiterFromSystem == 1 ? "" : FileEscapedDelimiter(s.csvDelim).c_str());
    point.text().set(s.decimalLocale == LocaleInfo::kPoint   ? "."
                     : s.decimalLocale == LocaleInfo::kComma ? ","
                                                             : "");
    lib.text().set(fmt::format("0x{:X}", s.libRefAddr).c_str());
    SetUtf8Declaration(doc);
    std::string error;
    if (!SaveXmlFile(doc, file, error)) {
        prompter.Error(kUnexpected);
        return false;
    }
    return true;
}

bool SaveAppSettings(const AppSettings& s, CPrompter& prompter) {
    std::string folder, error;
    if (!GetDataFolder(folder, true, true, error)) {
        prompter.Error(error);
        return false;
    }
    std::string path = folder + kAppSettingsFileName;
    if (path.size() > kMaxPathChars) {
        prompter.Error(kUnexpected);
        return false;
    }
    return SaveAppSettingsTo(s, Utf8Path(path), prompter);
}

}  // namespace quillon
