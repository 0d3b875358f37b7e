// From the example meter configuration to records in CSV files: add two archives, upload them
// into the simulated PLC, let time pass, read out, and compare with the simulated meters.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/AddArchive.h"
#include "app/ReadoutRun.h"
#include "app/UploadRun.h"
#include "config/ArchiveTimes.h"
#include "config/RecordCount.h"
#include "config/ValueSelection.h"
#include "readout/ArchiveCsv.h"
#include "readout/MbusValue.h"
#include "sim/MbusGateway.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

#include <fmt/format.h>

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// Each record time below is this plus a multiple of the archive period.
constexpr std::uint32_t kStart = 1767225600;  // 01.01.2026 00:00:00

// Lays out raw as eight little-endian bytes and formats them through PresentValue with "." as the
// decimal point; the test fails if PresentValue rejects the value.
std::string Cell(unsigned code, std::uint64_t raw, double scale, const char* unit = nullptr) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    std::string text;
    EXPECT_TRUE(PresentValue(code, bytes, scale, unit, ".", text));
    return text;
}

// Returns the file's lines without line ends; a file that cannot be opened gives an empty vector.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(RoundTripE2e, MeterConfigurationToUploadToReadout) {
    using plcsim::MeterItemValue;
    test::TempDir dir;
    test::ScopedDataHome home;
    const fs::path mmbc = fs::path(QUILLON_SOURCE_DIR) / "examples" / "meters.mmbc";
    const fs::path arcm = dir / "demo.arcm", csv1 = dir / "a1.csv", csv2 = dir / "a2.csv";

    test::CScriptedPrompter prompter;
    CAppState app(prompter);
    // The ";" delimiter matches the separators in every expected header and data row below.
    app.appSettings.csvDelim = ";";
    app.appSettings.decimalLocale = -1;
    app.flashSettleMs = 0;
    app.pauseSettleMs = 0;
    // Archive 1: every value every 15 minutes; archive 2: values 5..9 hourly with two extra samples.
    std::set<int> values;
    // Captured by reference, so changing period and burst before the second AddArchive changes the
    // times that archive is given.
    std::uint32_t period = 900, burst = 0;
    prompter.onSelectValues = [&](ValueSelectionRequest& r) {
        for (const SelectableItem& item : SelectableItems(*r.datas))
            item.data->inUse = item.enabled && (values.empty() || values.count(item.valueNumber)) ? 1 : 0;
        return true;
    };
    prompter.onRecordCount = [](RecordCountRequest& r) {
        r.enteredText = "300";
        return true;
    };
    prompter.onArchiveTimes = [&](ArchiveTimesRequest& t) {
        t.year = 2026, t.month = 1, t.day = 1;
        // The period is split into minutes and hours: 900 gives 15 minutes and 0 hours, 3600 gives
        // 0 minutes and 1 hour.
        t.intervalMinutes = period % 3600 / 60, t.intervalHours = period / 3600;
        // With burst 600, each period gets two repetitions 10 minutes apart.
        if (burst) t.repeat = true, t.repetitionCount = "2", t.repetitionMinutes = burst / 60;
        std::string error;
        return EncodeArchiveTimes(t, error);
    };
    // The three paths answer the file prompts in turn: the settings file, the meter configuration,
    // then the CSV.
    prompter.fileAnswers = {arcm, mmbc, csv1};
    ASSERT_TRUE(AddArchive(app)) << prompter.MessageTexts().back();
    values = {5, 6, 7, 8, 9};
    period = 3600;
    burst = 600;
    prompter.fileAnswers = {arcm, mmbc, csv2};
    prompter.messageAnswers = {{0, true}};  // "Jiný": not the remembered file... it is the same file anyway
    app.rememberedSettingsFile.clear();
    ASSERT_TRUE(AddArchive(app)) << prompter.MessageTexts().back();

    // Header rows: formats and slots of the two-slot values.
    auto header = Lines(csv1);
    // In the Format and ArchOrd rows, the 0x6 and 0x7 values take two slots each, so ordinals 2
    // and 8 are skipped.
    EXPECT_EQ(header[5], ";Format:;;0x6|6|1;0x4|4|0.001;0x5|4|1;0x4|4|1;0x4|4|0.001;0x7|8|1;0x4|4|0.01;0x4|4|0.01");
    EXPECT_EQ(header[6], ";ArchOrd:;;1;3;4;5;6;7;9;10");
    EXPECT_EQ(Lines(csv2)[6], ";ArchOrd:;;1;2;4;5");

    // Upload into a fresh simulated PLC and let six hours pass.
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    // One second before kStart, so the first record falls due exactly at kStart.
    sim.SetClock(kStart - 1);
    app.connectSettings.Type = ConnectSettings::TypeTcp;
    app.connectSettings.tcpIP = "127.0.0.1";
    app.connectSettings.tcpService = std::to_string(sim.Port());
    app.rememberedSettingsFile = arcm.string();
    prompter.messageAnswers = {{1, true}};  // use the settings file just made
    ASSERT_TRUE(UploadArchiveSettings(app)) << prompter.MessageTexts().back();
    EXPECT_EQ(prompter.MessageTexts().back(), "Zápis nastavení archivu dokončen.");
    // From kStart − 1, this lands exactly at kStart + 6 h, which gives records at 0 to 6 hours
    // every 15 minutes: 25 of them.
    sim.AdvanceClock(6 * 3600 + 1);

    // Keys 1 and 2 send the two archives to their CSV files over the simulator's port.
    const fs::path cfg = dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n2=\"{}\"\n",
                                                        sim.Port(), csv1.string(), csv2.string()));
    app.controlFilePath = cfg.string();
    ReadoutRunResult r = RunReadout(app);
    ASSERT_TRUE(r.completed) << prompter.MessageTexts().back();

    // Archive 1: 25 records, every column kind equal to the meter at the record's time.
    auto lines = Lines(csv1);
    // Eight header lines and then the 25 records.
    ASSERT_EQ(lines.size(), 8u + 25);
    EXPECT_EQ(lines[3], ";Seriove c.:;;12345678;12345678;12345678;12345678;23456789;23456789;34567890;34567890");
    for (std::uint32_t i = 0; i < 25; ++i) {
        const std::uint32_t t = kStart + i * 900;
        // The two-slot energy is item 0 as the low 32 bits and item 1 as the high 32 bits.
        const std::uint64_t energy = MeterItemValue(0, t) | std::uint64_t{MeterItemValue(1, t)} << 32;
        const std::uint64_t pulses = MeterItemValue(6, t) | std::uint64_t{MeterItemValue(7, t)} << 32;
        // Each column is rebuilt from the simulated meter at the record's time, with the format
        // code and scale given in the Format row.
        const std::string expected = DataRowPrefix(static_cast<std::uint16_t>(i), t, ";") + ";" + Cell(6, energy, 1) +
                                     ";" + Cell(4, MeterItemValue(2, t), 0.001) + ";" + Cell(5, MeterItemValue(3, t), 1) +
                                     ";" + Cell(4, MeterItemValue(4, t), 1, "date-time") + ";" +
                                     Cell(4, MeterItemValue(5, t), 0.001) + ";" + Cell(7, pulses, 1) + ";" +
                                     Cell(4, MeterItemValue(8, t), 0.01) + ";" + Cell(4, MeterItemValue(9, t), 0.01);
        EXPECT_EQ(lines[8 + i], expected) << i;
    }
    // Archive 2: hourly with two extra samples 10 minutes apart: 00:00, 00:10, 00:20, 01:00, ...
    lines = Lines(csv2);
    // Three samples in each of the first six hours give at least 18 rows.
    ASSERT_GE(lines.size(), 8u + 18);
    // The first 23 characters are the ID, date and time fields with their delimiters.
    EXPECT_EQ(lines[8].substr(0, 23), "00;01.01.2026;00:00:00;");
    EXPECT_EQ(lines[9].substr(0, 23), "01;01.01.2026;00:10:00;");
    EXPECT_EQ(lines[10].substr(0, 23), "02;01.01.2026;00:20:00;");
    EXPECT_EQ(lines[11].substr(0, 23), "03;01.01.2026;01:00:00;");
}
