/*
 * Builds the header of a new archive CSV and writes it to a file the user names. ArchiveCsvHeader
 * turns the in-use data descriptions into columns, merging a value that spans two archive slots
 * into one column. It emits seven labelled rows plus a column-title row, all in the file's code
 * page and quoted where needed. CreateArchiveCsv proposes a name from the settings file, repeats
 * the save dialog until a new name or an overwrite is accepted, and writes the header atomically.
 */
#include "config/ArchiveCsvCreate.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include "readout/ArchiveCsv.h"
#include "support/Prompter.h"
#include "support/SystemErrorText.h"
#include "support/XmlFile.h"
#include "support/Utf8Path.h"

namespace fs = std::filesystem;

namespace quillon {

std::string ArchiveCsvHeader(const CMyPList<_mbus_dataDsc>& datas, const std::string& delimiter) {
    // The file is in Windows-1250 (unless the delimiter is not in it): every cell is converted
    // first, then quoted when it holds the delimiter's bytes.
    const bool cp1250 = NewCsvFileIsCp1250(delimiter);
    const std::string d = CsvFileText(delimiter, cp1250);
    auto Cell = [&](const std::string& utf8) { return QuoteCsvCell(CsvFileText(utf8, cp1250), d); };
    // length is the table length for a merged pair and at most 4 otherwise; slot is the 0-based
    // archive position.
    struct Column {
        const _mbus_dataDsc* data;
        int length;
        unsigned slot;
    };
    std::vector<Column> columns;
    unsigned slot = 0;
    for (std::size_t i = 0; i < datas.size(); ++i) {
        const _mbus_dataDsc& item = *datas[i];
        if (!item.inUse) continue;
        const unsigned code = item.DataFieldCode();
        const int tableLength = DataFieldLength(code);
        // Field codes 6, 7 and 14 merge with the next item when it is in use for the same meter,
        // channel and descriptor: in-use items A, A' (a pair) and B get slots 0 and 2.
        const bool pairable = code == 6 || code == 7 || code == 14;
        if (pairable && i + 1 < datas.size()) {
            const _mbus_dataDsc& next = *datas[i + 1];
            if (next.inUse && next.channel == item.channel && next.meter == item.meter &&
                next.descriptor == item.descriptor) {
                // One value in two slots: the next column sits on the slot after both.
                columns.push_back({&item, tableLength, slot});
                slot += 2;
                ++i;
                continue;
            }
        }
        columns.push_back({&item, std::min(tableLength, 4), slot});
        slot += 1;
    }
    // The fields are empty, label, empty, then one per column. With ";" and columns A and B, the
    // Popis row is ";Popis:;;A;B", which lines its cells up under the two empty fields after id,
    // datum and cas.
    auto row = [&](const char* label, auto cell) {
        std::string text = std::string() + d + Cell(label) + d;
        for (const Column& c : columns) text += d + Cell(cell(c));
        return text + "\n";
    };
    std::string header;
    header += row("Popis:", [](const Column& c) { return c.data->meter->label; });
    header += row("Jednotky:", [](const Column& c) { return c.data->unitText; });
    header += row("Adresa:", [](const Column& c) { return std::to_string(c.data->meter->Address()); });
    header += row("Seriove c.:", [](const Column&) { return std::string(); });
    header += row("C. kanalu:", [](const Column& c) { return std::to_string(static_cast<unsigned>(c.data->channel)); });
    // Writes the code in upper-case hex, then the length, then the multiplier by %g: code 14 with
    // multiplier 0.001 starts with "0xE|" and ends with "|0.001".
    header += row("Format:", [](const Column& c) {
        return fmt::sprintf("0x%1X|%d|%g", c.data->DataFieldCode(), c.length, c.data->unitMultiplier);
    });
    header += row("ArchOrd:", [](const Column& c) { return std::to_string(c.slot + 1); });
    std::string last = Cell("id") + d + Cell("datum") + d + Cell("cas");
    for (std::size_t i = 0; i < columns.size(); ++i) last += d;
    return header + last + "\n";
}

bool CreateArchiveCsv(const CMyPList<_mbus_dataDsc>& datas, const fs::path& settingsFile, const std::string& delimiter,
                      unsigned archiveNumber, CPrompter& prompter, fs::path* created) {
    std::string base = PathUtf8(settingsFile);
    const auto dot = base.rfind('.');
    const auto slash = base.find_last_of("/\\");
    // Strips an extension only when it comes after the last separator: "a/set.arcm" proposes
    // "a/set_arch_2.csv" for archive 2, while "v1.0/set" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    FileDialogSpec dialog{"Zadej jméno nového CSV souboru archivu", "CSV soubory (*.csv)|*.csv||", "csv",
                        Utf8Path(fmt::format("{}_arch_{}.csv", base, archiveNumber)), false, false};
    fs::path path;
    for (;;) {
        auto chosen = prompter.SaveFile(dialog);
        if (!chosen) return false;
        path = *chosen;
        std::error_code ec;
        // An error while checking counts as no file, and any answer but the overwrite button
        // reopens the dialog.
        if (!fs::exists(path, ec)) break;
        std::string no = "Ne";
        if (prompter.Message(MsgKind::Info, "Soubor již existuje, ma být přepsán ?", "Přepsat", &no).result == 1) break;
    }
    std::string error;
    if (!WriteFileAtomically(path, ArchiveCsvHeader(datas, delimiter), error)) {
        prompter.Error(error);
        return false;
    }
    // The target is set only after a successful write.
    if (created) *created = path;
    return true;
}

}  // namespace quillon
