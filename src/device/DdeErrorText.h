#pragma once
// The texts of DDE errors. Code paths pass codes; every text is made here.

#include <string>

namespace quillon {

// The text of a DDEML error code (from DdeGetLastError).
std::string DdeErrorText(unsigned code);

// Why a DDE connection cannot be used on a system without DDE.
extern const char* const kDdeNeedsWindows;

}  // namespace quillon
