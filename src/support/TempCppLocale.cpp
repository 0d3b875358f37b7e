/*
 * Sets the global C++ locale from a settings identifier, and a CTempCppLocale puts back the locale
 * it saw at construction when it leaves scope. TryInstall turns a missing locale's exception into
 * false.
 */
#include "support/TempCppLocale.h"

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon {

namespace {

bool TryInstall(const std::string& name) {
    try {
        std::locale loc(name.c_str());
        std::locale::global(loc);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace

bool SetProcessLocale(int localeId) {
    if (localeId == -1) {
        std::locale::global(std::locale::classic());
        return true;
    }
    if (localeId == 6156) {
        // French (Monaco) on Windows; here any installed locale that writes a decimal comma.
        for (const char* name : {"fr_MC.UTF-8", "fr_FR.UTF-8", "cs_CZ.UTF-8", "de_DE.UTF-8", "fr_FR", "de_DE"})
            if (TryInstall(name)) return true;
        return false;
    }
    // An empty name selects the user's locale from the environment; every identifier other than −1
    // and 6156 ends up here.
    return TryInstall("");
}

CTempCppLocale::~CTempCppLocale() { std::locale::global(saved_); }

}  // namespace quillon
