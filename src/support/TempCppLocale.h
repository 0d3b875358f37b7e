#pragma once
// A scoped switch of the process-wide standard-library locale. Number formatting of our own
// passes its decimal separator explicitly; this exists for code that relies on the C runtime.

#include <locale>

namespace quillon {

// Installs the locale for an identifier of the settings (−1 classic, 6156 a decimal comma,
// 1024 the user's). False, changing nothing, when the system has no such locale.
bool SetProcessLocale(int localeId);

class CTempCppLocale {
public:
    CTempCppLocale() : saved_(std::locale()) {}
    CTempCppLocale(const CTempCppLocale&) = delete;
    CTempCppLocale& operator=(const CTempCppLocale&) = delete;
    virtual ~CTempCppLocale();

private:
    std::locale saved_;
};

}  // namespace quillon
