#include "support/SystemErrorText.h"

#include <system_error>

#include "support/LocaleInfo.h"

namespace quillon {

bool SystemErrorText(int code, std::string& text) {
    std::string message = std::system_category().message(code);
    if (!message.empty() && message.rfind("Unknown error", 0) != 0) {
        text = std::move(message);
        return true;
    }
    text = LocaleInfo::FromEnvironment().UiIsCzech() ? "Neočekávaný výstup funkce 'FormatMessage'."
                                                     : "Unexpected behavior of 'FormatMessage' function.";
    return false;
}

std::string ErrnoText(int code) { return std::generic_category().message(code); }

std::string SystemErrorText(int code) {
    std::string text;
    SystemErrorText(code, text);
    return text;
}

}  // namespace quillon
