/*
 * Builds the QRSP error messages. The low byte of a code picks a main text. For reply errors, bits
 * 8 and up pick a sub-code text. QrspErrorText wraps the message with the code in hex, and
 * QrspBitIndexText reports a wrong bit index for a read or a write.
 */
#include "device/QrspErrorText.h"

#include <fmt/format.h>

#include <utility>

namespace quillon {

namespace {

// Indexed directly by the low byte of the code, so the order must match the codes. Its 20 entries
// cover 0 through 19.
const char* const kCodeTexts[] = {
    "Chybový kod nebyl specifikován",
    "Neplatný parametr",
    "Neplatná ZERoze adresa",
    "Chyba v zarovnání paměti",
    "Nedostatek paměti",
    "Automatem nepodporovaný paměťový prostor",
    "Chybný adresní rozsah",
    "Neznámý QRSP znak",
    "Chybná suma QRSP příkazu",
    "Chyba v odpovědním QRSP rámci",
    "Chybová odpověď '!' nebo '?'",
    "Nespecifikovaná chyba QRSP",
    "Neočekávaný index stream příkazu",
    "Přijato příliš mnoho bajtů",
    "Nulový callback pointer",
    "Timeout komunikace",
    "Chybně zadaný datový typ",
    "Zadána nulová délka dat",
    "Chyba komunikační funkce, zařízení neodpovídá / není připojené",
    "Úloha stornována",
};

// Looked up by value, so the order does not matter. A code missing here gets the fallback text.
const std::pair<int, const char*> kSubCodeTexts[] = {
    {0x10, "PLC neodpovědělo"},
    {0x11, "příkaz skončil na timeout"},
    {0x12, "příkaz skončil na timeout nedostupnosti síte"},
    {0x13, "chyba při kontrole ozvěny"},
    {0x14, "kolize na vstupním směru linky"},
    {0x20, "chyba mazání stránky konfigurace"},
    {0x21, "chyba programování stránky"},
    {0x22, "nelze zapsat data"},
    {0x30, "chyba v kontrolním součtu"},
    {0x31, "chyba v kontrolním součtu"},
    {0x32, "chyba v rámci - suma"},
    {0x33, "neplatná kontrolní suma"},
    {0x40, "chyba v rámci - délka"},
    {0x41, "překročen rozsah bufferu pro příkaz ZERoze"},
    {0x42, "vstupní IO buffer plný, rámec ztracen"},
    {0x43, "žádná data v IO bufferu"},
    {0x44, "chybná práce s Frame bufferem"},
    {0x50, "neplatný/neznámý příkaz při zpracování externího příkazu"},
    {0x51, "neplatný/neznámý příkaz při spuštění externího příkazu"},
    {0x52, "neplatný příkaz při dekodování příkazu ZERoze nebo KLbus"},
    {0x53, "neplatný příkaz CMDF"},
    {0x54, "neplatný příkaz CMDF pří zpracování"},
    {0x55, "neplatný příkaz KLbus"},
    {0x56, "chyba při vnitřním zpracování příkazu"},
    {0x57, "neplatný formát příkazu"},
    {0x58, "neznámá adresa"},
    {0x59, "neplatná adresa"},
    {0x60, "chyba, stroj ZERoze je zaneprázdněn"},
    {0x61, "přístup odepřen, IO příkaz blokován jiným rozhraním"},
    {0x62, "příkaz zrušen z důvodu scanu linky pomocí příkazu SetComSpeed atd"},
    {0x63, "blokový zápis je v chybovém stavu"},
    {0x64, "proces blokového čtení je v chybovém stavu"},
    {0x70, "neplatný nebo nezatažený blok DNL"},
    {0x71, "zaznamenána systémová chyba v uživatelském kódu"},
};

const char* SubCodeText(int subCode) {
    for (const auto& [code, text] : kSubCodeTexts)
        if (code == subCode) return text;
    return "popis neznámý";
}

}  // namespace

std::string QrspErrorMessage(int code) {
    // Only the low byte chooses the main text. For example, 0x115 has low byte 0x15 = 21, which is
    // past the table, so it gets the generic text.
    int low = code & 0xFF;
    if (low >= static_cast<int>(std::size(kCodeTexts))) return "Blíže nespecifikovaná chyba";
    // Only reply errors carry a sub-code, taken from up to 24 bits above the low byte.
    if (low == qrsp::ErrReply) return fmt::format("{}: {}", kCodeTexts[low], SubCodeText((code >> 8) & 0xFFFFFF));
    return kCodeTexts[low];
}

std::string QrspErrorText(int code) {
    // The code is printed in at least four upper-case hex digits, so code 5 appears as 0x0005.
    return fmt::format("Chyba při QRSP komunikaci :\n-> {} (kod 0x{:04X}).", QrspErrorMessage(code),
                       static_cast<unsigned>(code));
}

std::string QrspBitIndexText(bool write, unsigned bit) {
    return fmt::format("QRSP {} bitu :\n-> Chybný index {} bitu.", write ? "zápis" : "čtení", bit);
}

}  // namespace quillon
