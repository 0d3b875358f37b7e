#include "support/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quillon {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        std::string v = Env(n);
        if (!v.empty()) return v;
    }
    return {};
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
    return FromNames(FirstSet({"LC_ALL", "LC_NUMERIC", "LANG"}), FirstSet({"LC_ALL", "LC_MESSAGES", "LANG"}));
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
