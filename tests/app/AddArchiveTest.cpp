/*
 * Tests adding archives to an archive settings file from a meter configuration, with every dialog
 * answered by a scripted prompter. Add fills in the prompter's answers in the order the dialogs
 * come (settings file, meter file, CSV file, value selection, record count, archive times) and
 * then runs AddArchive on a fresh application state. The tests check the written settings and CSV
 * text, the messages shown, that the file reads back, saves byte for byte the same and assembles,
 * and that each refusal leaves the existing file unchanged.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "app/AddArchive.h"
#include "config/ArchiveAssembly.h"
#include "config/ArchiveSettingsFile.h"
#include "config/ArchiveTimes.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;

namespace {

// Two meters: the heat meter has four data items, the last not in use, and the water meter has
// one. The second test expects four values over two meters from this.
const char* kMeters = R"(<?xml version="1.0"?>
<DRUV_MeterConfig_v1>
  <Meter Address="1" Label="Teplo" Update="60" DataTout="30" Channels="2">
    <Descr>00000104-00000000-00000000</Descr>
    <DataItem Channel="0" Descr="0000000E" InUse="1" UnitText="kWh" UnitMul="1">Energie @Unit(0.001)=MWh;</DataItem>
    <DataItem Channel="0" Descr="0000000E" InUse="1" UnitText="kWh" UnitMul="1">Energie</DataItem>
    <DataItem Channel="1" Descr="00000005" InUse="1" UnitText="kW" UnitMul="1">Výkon @Unit(1)=kW</DataItem>
    <DataItem Channel="1" Descr="00000004" InUse="0" UnitText="" UnitMul="1">Nepoužito</DataItem>
  </Meter>
  <Meter Address="2" Label="Voda" Update="60" DataTout="30" Channels="1">
    <Descr>00000207-00000000-00000000</Descr>
    <DataItem Channel="0" Descr="00000004" InUse="1" UnitText="m3" UnitMul="0.01">Objem @Unit(0.01)=m3</DataItem>
  </Meter>
</DRUV_MeterConfig_v1>
)";

// Members are built in declaration order, so the prompter exists before the application state that
// takes it by reference; swapping the two lines would hand CAppState an unbuilt prompter.
struct AddRun {
    test::CScriptedPrompter prompter;
    CAppState app{prompter};
    bool ok = false;
};

// Adds one archive with every value, answering the dialogs from the arguments.
void Add(AddRun& r, const std::filesystem::path& arcm, const std::filesystem::path& mmbc, const std::filesystem::path& csv,
         const std::string& records = "100") {
    // File dialogs are answered in the order they open: the settings file, the meter
    // configuration, then the CSV file to create.
    r.prompter.fileAnswers = {arcm, mmbc, csv};
    // The selection is accepted as it opens, so every value ticked by default is archived.
    r.prompter.onSelectValues = [](ValueSelectionRequest&) { return true; };
    // The record count is entered as text, so out-of-range input such as "65536" goes through the
    // dialog's own check.
    r.prompter.onRecordCount = [records](RecordCountRequest& q) {
        q.enteredText = records;
        return true;
    };
    r.prompter.onArchiveTimes = [](ArchiveTimesRequest& t) {
        // 2024-03-05 06:00 with a one-hour interval; the settings file later shows these as
        // PeriodSeconds=3600 and BeginTime=2024/03/05-06:00:00.
        t.year = 2024, t.month = 3, t.day = 5, t.hour = 6;
        t.intervalHours = 1;
        std::string error;
        return EncodeArchiveTimes(t, error);
    };
    // ok stays false until AddArchive returns, so a test can read it even when the add is refused.
    r.ok = AddArchive(r.app);
}

}  // namespace

// The second add goes to the same settings file with its own CSV file and 50 records, so the file
// ends with two archive items.
TEST(AddArchive, TwoArchivesMakeAFileThatReadsBackAndRewritesUnchanged) {
    test::TempDir dir;
    auto mmbc = dir.Write("meters.mmbc", kMeters);
    AddRun first;
    Add(first, dir / "set.arcm", mmbc, dir / "a1.csv");
    // On failure the last message shown is printed, as it usually says why.
    ASSERT_TRUE(first.ok) << (first.prompter.messages.empty() ? "" : first.prompter.messages.back().text);
    EXPECT_EQ(first.prompter.MessageTexts(), std::vector<std::string>{"Přidání archivu do souboru proběhlo."});
    EXPECT_TRUE(first.prompter.dispTexts.empty()) << "no report for a new file";

    AddRun second;
    Add(second, dir / "set.arcm", mmbc, dir / "a2.csv", "50");
    ASSERT_TRUE(second.ok);
    // Only the add to an existing file shows a report, and that report counts the one archive
    // already there against the maximum of 8.
    ASSERT_EQ(second.prompter.dispTexts.size(), 1u);
    EXPECT_NE(second.prompter.dispTexts[0].find("POČET EXIST. ARCHIVŮ:\t1\t; maximum je 8"), std::string::npos);

    const std::string text = test::ReadFile(dir / "set.arcm");
    // The file starts with an XML declaration, CRLF line ends and a self-closing VRX_Archives
    // element carrying the item count, followed directly by the items.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VRX_Archives NumItems=\"2\" />\r\n<ArchItem", 0), 0u)
        << text;
    // Each data item gets a VID in order of use; the power item of meter 1 is the second.
    EXPECT_NE(text.find("<DataItem Descr=\"00000005\" Channel=\"1\" InUse=\"1\" VID=\"2\" UnitText=\"kW\" UnitMul=\"1\">"),
              std::string::npos);
    // The item not in use is written with VID "NU" instead of a number.
    EXPECT_NE(text.find("InUse=\"0\" VID=\"NU\""), std::string::npos);
    // The water meter's only item is the third VID and keeps its unit text and multiplier.
    EXPECT_NE(text.find("VID=\"3\" UnitText=\"m3\" UnitMul=\"0.01\""), std::string::npos);
    // NumValues counts the items in use (three on meter 1, one on meter 2), and the period is the
    // one-hour interval in seconds.
    EXPECT_NE(text.find("Info=\"NumValues=4;NumMeters=2;PeriodSeconds=3600;BeginTime=2024/03/05-06:00:00\" File=\"meters.mmbc\""),
              std::string::npos);
    // The first 30 characters cover the header row, which names the meter label for each column,
    // and the start of the next row.
    EXPECT_EQ(test::ReadFile(dir / "a1.csv").substr(0, 30), ";Popis:;;Teplo;Teplo;Voda\n;Jed");

    // Read it back and write it again: byte for byte the same.
    pugi::xml_document doc;
    unsigned items = 0;
    // An empty string from LoadArchiveSettings means success; items receives the count from
    // NumItems.
    ASSERT_EQ(LoadArchiveSettings(doc, dir / "set.arcm", "x", items), "");
    EXPECT_EQ(items, 2u);
    std::string error;
    // Saving the loaded document must reproduce the file exactly, declaration and CRLF line ends
    // included.
    ASSERT_TRUE(SaveArchiveSettings(doc, dir / "again.arcm", error));
    EXPECT_EQ(test::ReadFile(dir / "again.arcm"), text);

    // And it assembles: two blocks of 4 values over 2 meters.
    _VRX_Arch arch;
    test::CScriptedPrompter p;
    // Only the first ArchItem is assembled, yet its result reports both blocks.
    ASSERT_TRUE(AssembleArchiveSettings(error, nullptr, arch, doc.child("ArchItem"), p)) << error;
    EXPECT_EQ(arch.blockCount, 2u);
    // 4 plus, for each of the two blocks, 22 + 2 + 4 = 28, which gives 60.
    EXPECT_EQ(arch.length, 4u + 2 * (22 + 2 + 4));
    // The record counts 100 and 50 each times 30, plus 200: 3000 + 200 + 1500 = 4700.
    EXPECT_EQ(arch.memoryNeed, 100u * 30 + 200 + 50 * 30);
    // Bytes 28 to 31 of the assembled blocks must hold the value order 0, 1, 2, 3.
    const std::vector<std::uint8_t> order(arch.blocks.begin() + 4 + 24, arch.blocks.begin() + 4 + 28);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

// Each refused add runs against the file from the first add, and at the end the file must be
// unchanged and no new CSV file may exist.
TEST(AddArchive, RefusalsLeaveTheSettingsFileAsItWas) {
    test::TempDir dir;
    auto mmbc = dir.Write("meters.mmbc", kMeters);
    AddRun first;
    Add(first, dir / "set.arcm", mmbc, dir / "a1.csv");
    ASSERT_TRUE(first.ok);
    const std::string before = test::ReadFile(dir / "set.arcm");

    AddRun badCount;
    // Answer 0 without a button closes the correction message; the add then gives up instead of
    // asking for the count again.
    badCount.prompter.messageAnswers = {{0, false}};  // close the "Opravit" message
    // 65536 is one above the allowed 1 to 65535.
    Add(badCount, dir / "set.arcm", mmbc, dir / "a2.csv", "65536");
    EXPECT_FALSE(badCount.ok);
    EXPECT_EQ(badCount.prompter.MessageTexts().back(), "Počet záznamů musí být hodnota z rozsahu 1 až 65535.");

    AddRun cancelled;
    // Only two file answers are given, because refusing the value selection ends the add before
    // the CSV file is asked for.
    cancelled.prompter.fileAnswers = {dir / "set.arcm", mmbc};
    cancelled.prompter.onSelectValues = [](ValueSelectionRequest&) { return false; };
    EXPECT_FALSE(AddArchive(cancelled.app));

    // NumItems says 2, but the file holds a single ArchItem; the mismatch is refused before any
    // dialog after the file choice.
    auto broken = dir.Write("broken.arcm", "<VRX_Archives NumItems=\"2\"/><ArchItem/>");
    AddRun wrongCount;
    wrongCount.prompter.fileAnswers = {broken};
    EXPECT_FALSE(AddArchive(wrongCount.app));
    EXPECT_EQ(wrongCount.prompter.MessageTexts(), std::vector<std::string>{"Chybný udaj o počtu archivů."});

    EXPECT_EQ(test::ReadFile(dir / "set.arcm"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "a2.csv"));

    // A file that cannot be written: the message says why.
    std::filesystem::create_directories(dir / "set.arcm.tmp" / "in the way");
    // A non-empty directory now sits where the temporary settings file would be written, so the
    // save must fail.
    AddRun unwritable;
    Add(unwritable, dir / "set.arcm", mmbc, dir / "a3.csv");
    EXPECT_FALSE(unwritable.ok);
    const std::string message = unwritable.prompter.MessageTexts().back();
    // The message starts with the save error heading and a line break, and the next check requires
    // the reason to follow it.
    EXPECT_EQ(message.rfind("Chyba při ukládání nastavení archivu.\n", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("Chyba při ukládání nastavení archivu.\n").size()) << message;
    EXPECT_EQ(test::ReadFile(dir / "set.arcm"), before);
}

// A continuation item in use under a channel item that is not: the selection shows it unticked
// and cannot tick it, so the estimate, the settings file and the CSV file leave it out.
TEST(AddArchive, AnItemThatCannotBeTickedIsNotArchived) {
    test::TempDir dir;
    // The first Energie item is not in use on its channel, while the "+4B" item after it is in
    // use.
    auto mmbc = dir.Write("meters.mmbc", R"(<?xml version="1.0"?>
<DRUV_MeterConfig_v1>
  <Meter Address="1" Label="Teplo" Update="60" DataTout="30" Channels="2">
    <Descr>00000104-00000000-00000000</Descr>
    <DataItem Channel="0" Descr="00000004" InUse="0" UnitText="" UnitMul="1">Energie</DataItem>
    <DataItem Channel="0" Descr="00000004" InUse="1" UnitText="" UnitMul="1">Energie +4B</DataItem>
    <DataItem Channel="1" Descr="00000005" InUse="1" UnitText="" UnitMul="1">Výkon @Unit(1)=W</DataItem>
  </Meter>
</DRUV_MeterConfig_v1>
)");
    AddRun r;
    // The selection is accepted unchanged, so only what could be ticked is archived.
    Add(r, dir / "set.arcm", mmbc, dir / "a.csv");  // the selection as it opened
    ASSERT_TRUE(r.ok);
    const std::string text = test::ReadFile(dir / "set.arcm");
    // Only the power item counts as a value.
    EXPECT_NE(text.find("NumValues=1;"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(InUse="0" VID="0")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(InUse="1" VID="1")"), std::string::npos) << text;
    // No Energie column reaches the CSV file.
    EXPECT_EQ(test::ReadFile(dir / "a.csv").find("Energie"), std::string::npos);
}
