#pragma once
// The texts of DDE errors. Code paths pass codes; every text is made here.

#include <string>

namespace quillon {

// DMLERR_NOTPROCESSED: the server (or the system's DDE support) did not take the transaction.
constexpr unsigned kDmlErrNotProcessed = 0x4009;

// The text of a DDEML error code (from DdeGetLastError).
std::string DdeErrorText(unsigned code);

// Why a DDE connection cannot be used on a system without DDE.
extern const char* const kDdeNeedsWindows;

}  // namespace quillon
