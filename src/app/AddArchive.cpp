/*
 * Runs the dialog sequence that appends one archive item to an archive settings XML file. It
 * offers the remembered file, loads it or starts a new document, reports the archives already in
 * it, and refuses a file that is already full. It then appends an ArchItem, checks a meter
 * configuration file, and warns when that file differs from the one used for the last archive of
 * the same type. The user picks values, a record count and archiving times, which are written into
 * the item. Finally it creates the archive's CSV file and saves; any cancel or error before that
 * returns false and leaves the settings file unchanged.
 */
#include "app/AddArchive.h"

#include <filesystem>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "config/ArchiveAssembly.h"
#include "config/ArchiveCsvCreate.h"
#include "config/ArchiveSettingsFile.h"
#include "config/ArchiveTimes.h"
#include "config/MeterConfigCheck.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "readout/ArchLibLayout.h"
#include "support/NumberText.h"
#include "support/Prompter.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

constexpr const char* kUnexpected = "Neočekávaná chyba.";
// Indexed by TypeID; entry 0 is null, so an archive of type 0 gets no TypeName.
const char* const kTypeNames[] = {nullptr, "DRUV_v2"};

}  // namespace

bool AddArchive(CAppState& app) {
    CPrompter& p = app.prompter;
    // Only type 1 gets past step 5; every other type is refused there.
    const int type = app.archiveType;

    // 1.–2. The settings file.
    fs::path settingsPath;
    std::error_code ec;
    if (!app.rememberedSettingsFile.empty() && fs::exists(app.rememberedSettingsFile, ec)) {
        std::string other = "Jiný";
        // A result of 1 is the first button. The other button goes on to the file dialog, and
        // closing the message without a button cancels.
        MessageAnswer a = p.Message(MsgKind::Info, "Přidat do naposled použitého souboru VRX archivu ?", "Ano", &other);
        if (a.result == 1) settingsPath = app.rememberedSettingsFile;
        else if (!a.closedByButton) return false;
    }
    if (settingsPath.empty()) {
        auto chosen = p.SaveFile({"Vyber existující soubor nastavení archivů nebo zadej jméno nového",
                                  "Soubory (*.arcm)|*.arcm||", "arcm", {}, false, false});
        if (!chosen) return false;
        settingsPath = *chosen;
    }

    // 3. Open it, or start a new document.
    pugi::xml_document doc;
    // Filled from the file by LoadArchiveSettings; stays 0 for a new document.
    unsigned archives = 0;
    if (fs::exists(settingsPath, ec)) {
        std::string error = LoadArchiveSettings(doc, settingsPath, "Chybný udaj o počtu archivů.", archives);
        if (!error.empty()) {
            p.Error(error);
            return false;
        }
    } else {
        pugi::xml_node root = doc.append_child("VRX_Archives");
        if (!root || !root.append_attribute("NumItems").set_value(0u)) {
            p.Error(kUnexpected);
            return false;
        }
    }

    // 4. Report what is there.
    std::uint64_t existingBytes = 0;
    // Runs only when the file already holds at least one ArchItem, passed in as the first one.
    if (pugi::xml_node first = doc.child("ArchItem")) {
        _VRX_Arch existing;
        std::vector<std::string> descriptions;
        std::string error;
        if (!AssembleArchiveSettings(error, &descriptions, existing, first, p)) {
            p.Error(error);
            return false;
        }
        existingBytes = existing.memoryNeed;
        // Percentages of the PLC's two memories. Over 100%, or more than 8 archives, are marked "
        // !!!" but do not stop the addition.
        const std::uint64_t dataPercent = MemoryPercent(existing.memoryNeed, kDataMem);
        const std::uint64_t cfgPercent = MemoryPercent(existing.length, kCfgMem);
        std::string text = fmt::format(
            "POČET EXIST. ARCHIVŮ:\t{}{}\t; maximum je 8\r\nZaplnění DATAMEM:\t{}%{}\t; {} bajtů\r\nZaplnění "
            "CFGMEM:\t{}%{}\t; {} bajtů\r\n",
            archives, archives > 8 ? " !!!" : "", dataPercent, dataPercent > 100 ? " !!!" : "", existing.memoryNeed,
            cfgPercent, cfgPercent > 100 ? " !!!" : "", existing.length);
        for (std::size_t i = 0; i < descriptions.size(); ++i) text += fmt::format("\r\n[{}]\r\n{}", i + 1, descriptions[i]);
        p.DispText("Informace k uloženému nastavení archivů", text, false);
    }

    // The library holds at most 128 archives: a file with more could never be uploaded.
    if (archives >= kMaxArchives) {
        p.Error(fmt::format("Soubor nastavení již obsahuje {} archivů, knihovna v automatu jich přijme nejvýše {}.",
                            archives, kMaxArchives));
        return false;
    }

    // 5. The new item.
    pugi::xml_node item = doc.append_child("ArchItem");
    // TypeID is written before the type is checked, so an unsupported type is refused only at step
    // 5.
    if (!item || !item.append_attribute("TypeID").set_value(type)) {
        p.Error(kUnexpected);
        return false;
    }
    // Now counts the new item; the same count becomes NumItems and is passed to CreateArchiveCsv.
    ++archives;
    if (type >= 0 && type < 2 && kTypeNames[type] && !item.append_attribute("TypeName").set_value(kTypeNames[type])) {
        p.Error(kUnexpected);
        return false;
    }
    if (type != 1) {
        p.Error("Pro zvolený typ archivu chybí podpora.");
        return false;
    }

    // 6.–8. The meter configuration.
    auto configChosen = p.OpenFile({"Vyber správný soubor s předpisem vyčítání M-Bus", "Soubory (*.mmbc)|*.mmbc||",
                                    "mmbc", {}, true, false});
    if (!configChosen) return false;
    const fs::path configPath = *configChosen;
    pugi::xml_document config;
    if (pugi::xml_parse_result r = config.load_file(configPath.c_str()); !r) {
        p.Error(XmlStatusText(r));
        return false;
    }
    pugi::xml_node configRoot = config.child("DRUV_MeterConfig_v1");
    // The file must hold exactly one DRUV_MeterConfig_v1 root.
    if (!configRoot || configRoot.next_sibling("DRUV_MeterConfig_v1")) {
        p.Error("Chybný obsah souboru s předpisem vyčítání M-Bus.");
        return false;
    }
    CMyPList<_mbus_meterDsc> meters;
    CMyPList<_mbus_dataDsc> datas;
    // The checker fills meters and datas while it checks the file.
    _xmlwalk_load_rdout_cfg checker(meters, datas);
    if (!CheckMeterConfig(configRoot, checker, p)) return false;
    // Read now, because the checker is reset at step 12.
    const unsigned itemCount = checker.DataItemCount();
    // Only the file name, without its folder, is compared and stored as File.
    const std::string configName = configPath.filename().string();

    // 9. Same source as the last archive of this type?
    pugi::xml_node last;
    // Stops at the new item, so last is the latest earlier archive of this type.
    for (pugi::xml_node n = doc.child("ArchItem"); n && n != item; n = n.next_sibling("ArchItem"))
        if (n.attribute("TypeID").as_int() == type) last = n;
    // Asks only when that archive has a File attribute with a different name; any answer but the
    // first cancels.
    if (last && last.attribute("File") && configName != last.attribute("File").value()) {
        std::string cancel = "Storno";
        if (p.Message(MsgKind::Warning,
                      fmt::format("Opravdu pokračovat ?\nvybrán předpis vyčítání: {},\nposlední nastavený archiv "
                                  "vytvořen z předpisu: {}",
                                  configName, last.attribute("File").value()),
                      "Ano", &cancel)
                .result != 1)
            return false;
    }

    // 10. The value-number map.
    std::vector<std::int32_t> valueNumbers;
    std::int32_t next = 0;
    for (pugi::xml_node meter = configRoot.child("Meter"); meter; meter = meter.next_sibling("Meter")) {
        for (pugi::xml_node di = meter.child("DataItem"); di; di = di.next_sibling("DataItem")) {
            pugi::xml_attribute inUse = di.attribute("InUse");
            if (!inUse) {
                p.Error("Chybný obsah souboru.");
                return false;
            }
            // Only the first itemCount DataItems count. Each one in use gets the next number and
            // the others get −1, so InUse 1, 0, 1 gives 0, −1, 1.
            if (valueNumbers.size() < itemCount) valueNumbers.push_back(inUse.as_uint() != 0 ? next++ : -1);
        }
    }

    // 11. The values.
    ValueSelectionRequest selection{configPath, &meters, &datas};
    // Taken from datas before the dialog, so enabled reflects each item as it stood before the
    // choice.
    const std::vector<SelectableItem> selectable = SelectableItems(datas);
    if (!p.SelectValues(selection)) return false;
    // What the selection cannot tick is not archived, whatever the meter file said.
    for (const SelectableItem& s : selectable)
        if (!s.enabled) s.data->inUse = 0;
    // Writes the chosen meters and data items into the new ArchItem.
    if (!WriteMetersAndItems(item, meters, datas)) {
        p.Error("Neočkávaná chyba.");
        return false;
    }

    // 12.–13. Check the new item and number its values.
    meters.clear();
    datas.clear();
    checker.Reset();
    if (!CheckMeterConfig(item, checker, p)) return false;
    unsigned meterCount = 0;
    // Numbers the item's values from the map and counts its meters.
    if (!AddValueNumbers(item, valueNumbers, &meterCount)) {
        p.Error(kUnexpected);
        return false;
    }

    // 14.–15. The record count.
    std::uint32_t records = 0;
    for (;;) {
        // Rebuilt on every pass; existingBytes and the counts let the dialog show the memory
        // needed.
        RecordCountRequest count{"Max. počet uložených záznamu", existingBytes, checker.Values(), meterCount, {}};
        if (!p.RecordCount(count)) return false;
        NumberText n = ReadNumber(count.enteredText);
        // The text must read as an unsigned number with stopChar 0, in the range 1 to 65535:
        // "70000" or "0" brings up the error again.
        if (n.unsignedOk && n.stopChar == 0 && n.magnitude >= 1 && n.magnitude <= 65535) {
            records = static_cast<std::uint32_t>(n.magnitude);
            break;
        }
        // The first button ("Opravit") loops back to the dialog; any other answer cancels.
        MessageAnswer a = p.Message(MsgKind::Error, "Počet záznamů musí být hodnota z rozsahu 1 až 65535.", "Opravit");
        if (a.result != 1) return false;
    }
    if (!item.append_attribute("NumRecs").set_value(records) || !item.append_attribute("NetParam").set_value(2)) {
        p.Error(kUnexpected);
        return false;
    }

    // 16. The archiving times.
    ArchiveTimesRequest times;
    times.smallestMainInterval = 59;
    times.smallestRepetitionInterval = 59;
    if (!p.ArchiveTimes(times)) return false;
    // Info summarises the checked values and meters together with the chosen times.
    const std::string info =
        ArchiveInfoText(checker.Values(), checker.ArchivedMeters(), times.Time0, times.RptPar, times.RptSampPar);
    if (!item.append_attribute("Time0").set_value(times.Time0) ||
        !item.append_attribute("RptPar").set_value(times.RptPar) ||
        !item.append_attribute("RptSampPar").set_value(times.RptSampPar) ||
        !item.append_attribute("Info").set_value(info.c_str()) ||
        !item.append_attribute("File").set_value(configName.c_str())) {
        p.Error(kUnexpected);
        return false;
    }

    // 17. The archive's CSV file.
    if (!CreateArchiveCsv(datas, settingsPath, app.appSettings.csvDelim, archives, p)) return false;

    // 18. Save.
    doc.child("VRX_Archives").attribute("NumItems").set_value(archives);
    std::string error;
    // A non-empty error from saving is appended on its own line.
    if (!SaveArchiveSettings(doc, settingsPath, error)) {
        p.Error("Chyba při ukládání nastavení archivu." + (error.empty() ? std::string() : "\n" + error));
        return false;
    }
    // Remembered only after a successful save, so the next run offers this file in step 1.
    app.rememberedSettingsFile = settingsPath.string();
    p.Notice("Přidání archivu do souboru proběhlo.");
    return true;
}

}  // namespace quillon
