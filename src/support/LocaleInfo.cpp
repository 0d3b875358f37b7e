#include "support/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>

namespace quillon {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// "NAME=value" lines of a locale file (quotes around the value allowed, "#" comments).
std::map<std::string, std::string> ReadLocaleFile(const std::filesystem::path& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto eq = line.find('=', first);
        if (eq == std::string::npos) continue;
        std::string name = line.substr(first, eq - first), value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        values[name] = value;
    }
    return values;
}

// "cs_CZ.UTF-8@euro" → "cs"; "C" / "POSIX" → "c".
std::string LanguageOf(const std::string& name) {
    std::string lang = name.substr(0, name.find_first_of("_.@"));
    std::transform(lang.begin(), lang.end(), lang.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lang == "posix") lang = "c";
    return lang;
}

bool UsesDecimalComma(const std::string& lang) {
    static constexpr std::array<const char*, 30> kComma = {
        "cs", "sk", "de", "fr", "pl", "it", "es", "pt", "nl", "da", "fi", "sv", "nb", "nn", "no",
        "ru", "uk", "be", "bg", "hr", "sl", "sr", "hu", "ro", "lt", "lv", "et", "el", "tr", "ca"};
    return std::find(kComma.begin(), kComma.end(), lang) != kComma.end();
}

}  // namespace

LocaleInfo LocaleInfo::FromNames(const std::string& numeric, const std::string& messages) {
    LocaleInfo info;
    info.known_ = !numeric.empty();
    info.numericLanguage_ = LanguageOf(numeric);
    info.uiLanguage_ = LanguageOf(messages);
    return info;
}

LocaleInfo LocaleInfo::FromEnvironment() {
    static const std::vector<std::filesystem::path> kSystemFiles = {"/etc/default/locale", "/etc/locale.conf"};
    return FromSystem(Env, kSystemFiles);
}

LocaleInfo LocaleInfo::FromSystem(const std::function<std::string(const char*)>& environment,
                                  const std::vector<std::filesystem::path>& localeFiles) {
    std::vector<std::map<std::string, std::string>> files;
    for (const auto& path : localeFiles) files.push_back(ReadLocaleFile(path));
    // One category: LC_ALL, then the category's own variable, then LANG; the environment first.
    auto category = [&](const char* own) -> std::string {
        const char* names[] = {"LC_ALL", own, "LANG"};
        for (const char* n : names)
            if (std::string v = environment(n); !v.empty()) return v;
        for (const auto& file : files)
            for (const char* n : names)
                if (auto it = file.find(n); it != file.end() && !it->second.empty()) return it->second;
        return "C";
    };
    return FromNames(category("LC_NUMERIC"), category("LC_MESSAGES"));
}

std::string LocaleInfo::UserDecimalSeparator() const { return UsesDecimalComma(numericLanguage_) ? "," : "."; }

std::string LocaleInfo::DecimalSeparator(int decimalLocale) const {
    if (decimalLocale == kPoint) return ".";
    if (decimalLocale == kComma) return ",";
    return UserDecimalSeparator();
}

std::optional<std::string> LocaleInfo::ListSeparator() const {
    if (!known_) return std::nullopt;
    return UserDecimalSeparator() == "," ? ";" : ",";
}

}  // namespace quillon
