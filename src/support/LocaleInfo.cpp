/*
 * Finds the user's language codes and separators without touching the process-wide locale.
 * FromEnvironment collects locale names, on POSIX from the environment and then from locale files
 * through FromSystem, on Windows from the user's regional settings. FromNames cuts those names
 * down to lowercase language codes. The separator getters prefer the strings Windows supplies and
 * otherwise guess from the numeric language.
 */
#include "support/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>

#ifdef _WIN32
#include <windows.h>

#include "support/Utf8Path.h"
#endif

namespace quillon {

namespace {

// "NAME=value" lines of a locale file (quotes around the value allowed, "#" comments).
std::map<std::string, std::string> ReadLocaleFile(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Blank lines and lines starting with "#" after leading blanks are skipped.
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto eq = line.find('=', first);
        if (eq == std::string::npos) continue;
        // Trailing CR, spaces and tabs are then trimmed, so files with CRLF endings read the same.
        std::string name = line.substr(first, eq - first), value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
        // Quotes go only when both ends match: LANG="cs_CZ.UTF-8" gives cs_CZ.UTF-8.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A later line for the same name replaces an earlier one.
        values[name] = value;
    }
    return values;
}

// "cs_CZ.UTF-8@euro" (POSIX) or "cs-CZ" (Windows) → "cs"; "C" / "POSIX" → "c".
std::string LanguageOf(const std::string& name) {
    // Cuts at the first "_", ".", "@" or "-": "de_DE.UTF-8" → "de", "en-US" → "en"; an empty name
    // gives "".
    std::string lang = name.substr(0, name.find_first_of("_.@-"));
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lang == "posix") lang = "c";
    return lang;
}

bool UsesDecimalComma(const std::string& lang) {
    // The lookup compares text, as std::string's == with a C string does.
    static constexpr std::array<const char*, 30> kComma = {
        "cs", "sk", "de", "fr", "pl", "it", "es", "pt", "nl", "da", "fi", "sv", "nb", "nn", "no",
        "ru", "uk", "be", "bg", "hr", "sl", "sr", "hu", "ro", "lt", "lv", "et", "el", "tr", "ca"};
    return std::find(kComma.begin(), kComma.end(), lang) != kComma.end();
}

}  // namespace

LocaleInfo LocaleInfo::FromNames(const std::string& numeric, const std::string& messages) {
    LocaleInfo info;
    // On POSIX FromSystem always passes a name ("C" at the least); on Windows this is false when
    // the settings give no locale name.
    info.known_ = !numeric.empty();
    info.numericLanguage_ = LanguageOf(numeric);
    info.uiLanguage_ = LanguageOf(messages);
    return info;
}

#ifdef _WIN32

namespace {

// A value of the user's regional settings, as UTF-8; empty when the system has none.
std::string UserLocaleValue(LCTYPE type) {
    wchar_t value[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, LOCALE_NAME_MAX_LENGTH) <= 0) return {};
    return PathUtf8(std::filesystem::path(value));
}

}  // namespace

LocaleInfo LocaleInfo::FromEnvironment() {
    std::string ui;
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(GetUserDefaultUILanguage(), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        ui = PathUtf8(std::filesystem::path(name));
    LocaleInfo info = FromNames(UserLocaleValue(LOCALE_SNAME), ui);
    info.decimal_ = UserLocaleValue(LOCALE_SDECIMAL);
    info.list_ = UserLocaleValue(LOCALE_SLIST);
    // A cleared list separator leaves ListSeparator to guess from the language.
    if (info.list_.size() > 9) info.list_.clear();  // the settings keep at most 9 characters
    return info;
}

#else

LocaleInfo LocaleInfo::FromEnvironment() {
    // The files are searched in this order.
    static const std::vector<std::filesystem::path> kSystemFiles = {"/etc/default/locale", "/etc/locale.conf"};
    return FromSystem(
        [](const char* name) {
            // An unset variable and an empty one both give "", and both fall through to the files.
            const char* v = std::getenv(name);
            return v ? std::string(v) : std::string();
        },
        kSystemFiles);
}

#endif

LocaleInfo LocaleInfo::FromSystem(const std::function<std::string(const char*)>& environment,
                                  const std::vector<std::filesystem::path>& localeFiles) {
    std::vector<std::map<std::string, std::string>> files;
    // A missing file gives an empty map, since the stream just fails to read.
    for (const auto& path : localeFiles) files.push_back(ReadLocaleFile(path));
    // One category: LC_ALL, then the category's own variable, then LANG; the environment first.
    auto category = [&](const char* own) -> std::string {
        const char* names[] = {"LC_ALL", own, "LANG"};
        // The whole environment wins over every file: LANG in the environment beats LC_ALL in a
        // file.
        for (const char* n : names)
            if (std::string v = environment(n); !v.empty()) return v;
        for (const auto& file : files)
            for (const char* n : names)
                if (auto it = file.find(n); it != file.end() && !it->second.empty()) return it->second;
        // "C" becomes language "c", which UiIsEnglish accepts and which writes a decimal point.
        return "C";
    };
    return FromNames(category("LC_NUMERIC"), category("LC_MESSAGES"));
}

std::string LocaleInfo::UserDecimalSeparator() const {
    if (!decimal_.empty()) return decimal_;
    // "cs" → ","; "c" or "en" → ".".
    return UsesDecimalComma(numericLanguage_) ? "," : ".";
}

std::string LocaleInfo::DecimalSeparator(int decimalLocale) const {
    if (decimalLocale == kPoint) return ".";
    if (decimalLocale == kComma) return ",";
    // Every other identifier, kUserDefault included, takes the user's separator.
    return UserDecimalSeparator();
}

std::optional<std::string> LocaleInfo::ListSeparator() const {
    if (!list_.empty()) return list_;
    // Only when no numeric locale name was found and the system gave no list separator.
    if (!known_) return std::nullopt;
    // A decimal comma gives ";", so lists stay apart from the decimals.
    return UserDecimalSeparator() == "," ? ";" : ",";
}

}  // namespace quillon
