/*
 * Maps DDEML error codes to display texts by a linear search of a fixed table, and defines the
 * text used where DDE is unavailable.
 */
#include "device/DdeErrorText.h"

#include <utility>

namespace quillon {

const char* const kDdeNeedsWindows = "Spojení přes DDE server lze použít jen ve Windows";

namespace {

// Two codes, 0x4009 (kDmlErrNotProcessed) and 0x400A, get explanatory texts; every other entry
// names its DDEML constant.
const std::pair<unsigned, const char*> kDdemlTexts[] = {
    {0x0000, "Chyba DMLERR_NO_ERROR"},
    {0x4000, "Chyba DMLERR_ADVACKTIMEOUT"},
    {0x4001, "Chyba DMLERR_BUSY"},
    {0x4002, "Chyba DMLERR_DATAACKTIMEOUT"},
    {0x4003, "Chyba DMLERR_DLL_NOT_INITIALIZED"},
    {0x4005, "Chyba DMLERR_EXECACKTIMEOUT"},
    {0x4006, "Chyba DMLERR_INVALIDPARAMETER"},
    {0x4008, "Chyba DMLERR_MEMORY_ERROR"},
    {0x4009, "Transakce neproběhla, cílové zařízení nedostupné?"},
    {0x400A, "Chyba spojení s DDE serverem"},
    {0x400B, "Chyba DMLERR_POKEACKTIMEOUT"},
    {0x400C, "Chyba DMLERR_POSTMSG_FAILED"},
    {0x400D, "Chyba DMLERR_REENTRANCY"},
    {0x400E, "Chyba DMLERR_SERVER_DIED"},
    {0x4010, "Chyba DMLERR_UNADVACKTIMEOUT"},
};

}  // namespace

// A code absent from the table gets a generic unknown-error text, never an empty string.
std::string DdeErrorText(unsigned code) {
    for (const auto& [c, text] : kDdemlTexts)
        if (c == code) return text;
    return "Neznámá chyba";
}

}  // namespace quillon
