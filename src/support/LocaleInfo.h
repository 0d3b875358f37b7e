#pragma once
// What the program needs of the user's regional settings: the decimal separator, the list
// separator and whether the user interface speaks Czech. On POSIX systems read from the
// environment (LC_ALL, LC_NUMERIC / LC_MESSAGES, LANG), never by switching the process-wide
// locale; on Windows from the user's regional settings (Control Panel, Region), as every Windows
// program takes them, the separators as the user set them.
//
// The answer must not depend on how the program was started: cron and systemd timers run it
// without any locale variable. Where the environment names no locale, the system's configured one
// counts (/etc/default/locale, /etc/locale.conf), and the C locale where there is none.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

class LocaleInfo {
public:
    // Locale identifiers of the settings file: the user's own settings, the plain point, a comma.
    static constexpr int kUserDefault = 1024;
    static constexpr int kPoint = -1;
    static constexpr int kComma = 6156;

    // The user's settings: the environment, else the system's configured locale, else C; on
    // Windows the user's regional settings.
    static LocaleInfo FromEnvironment();
    // The same from a given environment (a variable's value, empty when unset) and locale files
    // ("NAME=value" lines, as /etc/default/locale has them), the first file that names one first.
    static LocaleInfo FromSystem(const std::function<std::string(const char*)>& environment,
                                 const std::vector<std::filesystem::path>& localeFiles);
    // Settings for explicit locale names (e.g. "cs_CZ.UTF-8"); empty = not set.
    static LocaleInfo FromNames(const std::string& numeric, const std::string& messages);

    // Language code of the numeric locale ("cs"), empty when unknown.
    const std::string& NumericLanguage() const { return numericLanguage_; }
    bool UiIsCzech() const { return uiLanguage_ == "cs"; }
    bool UiIsEnglish() const { return uiLanguage_.empty() || uiLanguage_ == "en" || uiLanguage_ == "c"; }

    // The user's decimal separator: "," for languages that write a decimal comma, else ".".
    std::string UserDecimalSeparator() const;
    // The separator for a locale identifier of the settings (−1, 6156, 1024; anything else = user).
    std::string DecimalSeparator(int decimalLocale) const;
    // The user's list separator (";" where the decimal separator is ",", else ","); nullopt when
    // the user's regional settings cannot be told.
    std::optional<std::string> ListSeparator() const;

private:
    std::string numericLanguage_;
    std::string uiLanguage_;
    bool known_ = false;
    std::string decimal_, list_;  // the separators as the system gives them; empty: by the language
};

}  // namespace quillon
