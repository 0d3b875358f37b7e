/*
 * Turns system and errno codes into text. The standard library's English message is replaced, on
 * POSIX, by the C library's message in the user's messages language when that locale is installed
 * in UTF-8. The environment is read with LC_ALL before LC_MESSAGES before LANG. SystemErrorText
 * returns false with a fixed Czech or English sentence when the system has no text for the code.
 */
#include "support/SystemErrorText.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#if !defined(_WIN32)
#include <locale.h>
#endif

#include "support/LocaleInfo.h"

namespace quillon {

namespace {

#if !defined(_WIN32)
// The C library's text for an errno value in the user's language (the messages locale of the
// environment, in UTF-8 whatever codeset it names); empty when that locale is not installed.
std::string UserLanguageText(int code) {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    // Strips the codeset and modifier, so "cs_CZ.ISO-8859-2@euro" becomes "cs_CZ"; UTF-8 is then
    // tried under both of its usual spellings.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    for (const std::string& candidate : {name + ".UTF-8", name + ".utf8"}) {
        locale_t locale = newlocale(LC_ALL_MASK, candidate.c_str(), static_cast<locale_t>(nullptr));
        if (!locale) continue;
        // The text is copied before freelocale, because strerror_l's result may not outlive its
        // locale.
        std::string text = strerror_l(code, locale);
        freelocale(locale);
        return text;
    }
    return {};
}
#endif

std::string Localized(int code, std::string english) {
#if !defined(_WIN32)
    if (std::string text = UserLanguageText(code); !text.empty()) return text;
#else
    (void)code;
#endif
    return english;
}

}  // namespace

bool SystemErrorText(int code, std::string& text) {
    std::string message = std::system_category().message(code);
    // A message starting with "Unknown error" is how the library marks a code it has no text for;
    // that case, or an empty message, takes the fallback.
    if (!message.empty() && message.rfind("Unknown error", 0) != 0) {
        text = Localized(code, std::move(message));
        return true;
    }
    text = LocaleInfo::FromEnvironment().UiIsCzech() ? "Neočekávaný výstup funkce 'FormatMessage'."
                                                     : "Unexpected behavior of 'FormatMessage' function.";
    return false;
}

// No fallback sentence here: an unknown errno value keeps the library's own "Unknown error" text.
std::string ErrnoText(int code) { return Localized(code, std::generic_category().message(code)); }

std::string SystemErrorText(int code) {
    std::string text;
    SystemErrorText(code, text);
    return text;
}

}  // namespace quillon
