/*
 * Builds the settings area of the archive library from the ArchItem elements of a settings
 * document. AssembleArchiveSettings checks each item, works out the order numbers of its archived
 * values and the count of values per meter, and passes them to AddArchiveBlock. AddArchiveBlock
 * appends a meter-count block, only while none exists, and one archive block to the shared block
 * list, keeping its length, block count and memory need current. SettingsImage then frames the
 * list for writing, and every multi-byte number is little-endian.
 */
#include "config/ArchiveAssembly.h"

#include <cctype>
#include <cstring>

#include "config/MeterConfigCheck.h"
#include "support/Prompter.h"

namespace quillon {

namespace {

// Little-endian: 0x1234 becomes 0x34, 0x12, and bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// True only for exactly two characters that match "NU" in any case.
bool IsNu(const char* text) {
    return std::strlen(text) == 2 && std::toupper(static_cast<unsigned char>(text[0])) == 'N' &&
           std::toupper(static_cast<unsigned char>(text[1])) == 'U';
}

// Accepts only non-empty ASCII decimal digits: "" and "-1" are refused.
bool IsDigits(const char* text) {
    if (!*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

std::vector<std::uint8_t> _VRX_Arch::SettingsImage() const {
    std::vector<std::uint8_t> image;
    Put16(image, length);
    image.push_back(static_cast<std::uint8_t>(blockCount));
    image.insert(image.end(), blocks.begin(), blocks.end());
    // Rounds the 3 + L bytes up to a multiple of 256 with zeros: L = 30 gives 256 bytes, and an
    // empty list also gives 256. The length and block count are cut to 16 and 8 bits.
    image.resize((image.size() + 255) / 256 * 256, 0);
    return image;
}

bool AddArchiveBlock(_VRX_Arch& arch, std::uint32_t time0, std::uint32_t rptPar, std::uint32_t rptSampPar,
                     std::uint32_t numRecs, const std::vector<std::uint8_t>& order,
                     const std::vector<std::uint8_t>& counts, unsigned meterCount) {
    bool haveMeterBlock = false;
    // Each block starts with its u16 length, header included, and a type byte. The walk stops at a
    // zero length or when fewer than 3 bytes are left, and only notes whether a 0x81 meter block
    // exists.
    for (std::size_t pos = 0; pos + 3 <= arch.blocks.size();) {
        std::uint32_t len = arch.blocks[pos] | arch.blocks[pos + 1] << 8;
        if (arch.blocks[pos + 2] == 0x81) haveMeterBlock = true;
        if (len == 0) break;
        pos += len;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(order.size()), c = static_cast<std::uint32_t>(counts.size());
    if (!haveMeterBlock) {
        Put16(arch.blocks, 4);
        arch.blocks.push_back(0x81);
        arch.blocks.push_back(static_cast<std::uint8_t>(meterCount));
    }
    // The length is 22 header bytes (2 for the length, 1 for the type, 16 for the four u32, then
    // three bytes) plus one count byte per meter and one order byte per value: 3 meters and 5
    // values give 30.
    Put16(arch.blocks, 22 + c + n);
    arch.blocks.push_back(1);
    Put32(arch.blocks, time0);
    Put32(arch.blocks, rptPar);
    Put32(arch.blocks, rptSampPar);
    Put32(arch.blocks, numRecs);
    arch.blocks.push_back(0);
    arch.blocks.push_back(static_cast<std::uint8_t>(n));
    arch.blocks.push_back(static_cast<std::uint8_t>(c));
    arch.blocks.insert(arch.blocks.end(), counts.begin(), counts.end());
    arch.blocks.insert(arch.blocks.end(), order.begin(), order.end());
    arch.length = static_cast<std::uint32_t>(arch.blocks.size());
    // Needs six bytes per record plus six per value, and 100 per meter when this call added the
    // meter block: 1000 records of 5 values on an empty list with 3 meters need 36000 + 300.
    arch.memoryNeed += std::uint64_t{numRecs} * (6 + 6 * n) + (haveMeterBlock ? 0 : 100 * meterCount);
    arch.blockCount += 1;
    return true;
}

bool AssembleArchiveSettings(std::string& error, std::vector<std::string>* descriptions, _VRX_Arch& arch,
                             pugi::xml_node first, CPrompter& prompter) {
    error.clear();
    if (!first) {
        error = "Žádné nastavení archivu nenalezeno.";
        return false;
    }
    // Blocks from items before a failing one stay in arch.
    for (pugi::xml_node item = first; item; item = item.next_sibling("ArchItem")) {
        pugi::xml_attribute typeId = item.attribute("TypeID");
        if (!typeId) {
            error = "Chybný obsah souboru.";
            return false;
        }
        if (typeId.as_uint() != 1) {
            error = "Chyba programu, zvolený typ archivu není podporován.";
            return false;
        }
        CMyPList<_mbus_meterDsc> meters;
        CMyPList<_mbus_dataDsc> datas;
        _xmlwalk_load_rdout_cfg checker(meters, datas);
        if (!CheckMeterConfig(item, checker, prompter)) {
            error = "Blíže neurčená chyba.";
            return false;
        }
        // counter is the order number of the next value. It advances for every in-use value and
        // for unused ones with a numeric VID, never for unused "NU" ones; meterElements stops at
        // 96, as counts does.
        unsigned counter = 0, meterElements = 0;
        std::vector<std::uint8_t> order, counts;
        unsigned valuesSeen = 0, metersWithValues = 0;
        for (pugi::xml_node meter = item.child("Meter"); meter; meter = meter.next_sibling("Meter")) {
            if (meterElements < 96) ++meterElements;
            unsigned inUseHere = 0;
            for (pugi::xml_node di = meter.child("DataItem"); di; di = di.next_sibling("DataItem")) {
                pugi::xml_attribute vid = di.attribute("VID"), inUse = di.attribute("InUse");
                if (!vid || !inUse || (!IsDigits(vid.value()) && !IsNu(vid.value())) ||
                    (std::strcmp(inUse.value(), "0") != 0 && std::strcmp(inUse.value(), "1") != 0)) {
                    error = "Chybný obsah souboru.";
                    return false;
                }
                // Example: in use with VID 0, unused NU, unused VID 2, then in use again gives
                // order 0 and 2; the VID digits themselves are not read.
                if (inUse.value()[0] == '1') {
                    // More than 255 values cannot be represented: the check above refuses them.
                    if (order.size() < 255) order.push_back(static_cast<std::uint8_t>(counter));
                    ++valuesSeen;
                    ++inUseHere;
                    ++counter;
                } else if (!IsNu(vid.value())) {
                    ++counter;
                }
            }
            if (inUseHere) {
                if (counts.size() < 96) counts.push_back(static_cast<std::uint8_t>(inUseHere));
                ++metersWithValues;
            }
        }
        // The walk must agree with the checker's own tally of meters with archived values and of
        // archived values.
        if (metersWithValues != checker.ArchivedMeters() || valuesSeen != checker.Values()) {
            error = "Neočekávaná chyba.";
            return false;
        }
        for (const char* name : {"Time0", "RptPar", "RptSampPar", "NetParam", "NumRecs"}) {
            if (!item.attribute(name)) {
                error = "Chybný obsah souboru.";
                return false;
            }
        }
        // The capacity is a count of records the library can hold: 1..65535. A larger one would
        // make the memory need meaningless, 0 an archive that records nothing.
        const std::uint64_t numRecs = item.attribute("NumRecs").as_ullong();
        // The signed reading refuses negative text.
        if (numRecs < 1 || numRecs > kMaxNumRecs || item.attribute("NumRecs").as_llong() < 0) {
            error = "Chybný obsah souboru.";
            return false;
        }
        // meterElements reaches the archive only through the meter block, which the first item on
        // an empty list adds; the counts of later items change nothing.
        if (!AddArchiveBlock(arch, item.attribute("Time0").as_uint(), item.attribute("RptPar").as_uint(),
                             item.attribute("RptSampPar").as_uint(), static_cast<std::uint32_t>(numRecs), order, counts,
                             meterElements)) {
            error = "Chyba při sestavování dat nastavení archivu.";
            return false;
        }
        // One CR LF text per item, with "--unknown--" for a missing Info or File.
        if (descriptions) {
            const char* info = item.attribute("Info") ? item.attribute("Info").value() : "--unknown--";
            const char* file = item.attribute("File") ? item.attribute("File").value() : "--unknown--";
            descriptions->push_back(std::string("Typ: NVK38 M-Bus\r\nParametry: ") + info + "\r\nM-Bus předpis: " + file +
                                    "\r\n");
        }
    }
    return true;
}

}  // namespace quillon
