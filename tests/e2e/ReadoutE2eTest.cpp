// The read-out run end to end: the TCP client against the in-process simulated PLC with its
// archive library, on 127.0.0.1 with an ephemeral port.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "app/ReadoutRun.h"
#include "readout/ArchiveCsv.h"
#include "readout/MbusValue.h"
#include "readout/PlcTime.h"
#include "sim/MbusGateway.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kT0 = 1700000000;  // 14.11.2023 22:13:20
constexpr std::uint32_t kPeriod = 900;

// The header of a CSV for an archive of every gateway item (slots 0..9): six rows.
std::string GatewayHeader(const std::string& d) {
    struct Col {
        const char* unit;
        const char* format;
        unsigned order;
    } cols[] = {{"Wh", "0x6|6|1", 1},        {"m3", "0x4|4|0.001", 3}, {"W", "0x5|4|1", 4},
                {"date-time", "0x4|4|1", 5}, {"m3", "0x4|4|0.001", 6}, {"l", "0x7|8|1", 7},
                {"kWh", "0x4|4|0.01", 9},    {"kWh", "0x4|4|0.01", 10}};
    std::string labels, units, serials, formats, orders;
    for (const Col& c : cols) {
        labels += d + "M";
        units += d + c.unit;
        serials += d;
        formats += d + c.format;
        orders += d + std::to_string(c.order);
    }
    auto row = [&](const char* label, const std::string& cells) { return d + label + d + cells + "\n"; };
    return row("Popis:", labels) + row("Jednotky:", units) + row("Seriove c.:", serials) + row("Format:", formats) +
           row("ArchOrd:", orders) + "id" + d + "datum" + d + "cas" + serials + "\n";
}

// What a data row must hold for a record written at t with ID id.
std::string ExpectedRow(std::uint16_t id, std::uint32_t t, const std::string& d, const std::string& sep) {
    using plcsim::MeterItemValue;
    auto present = [&](unsigned code, std::uint64_t raw, double scale, const char* unit = nullptr) {
        std::uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
        std::string text;
        EXPECT_TRUE(PresentValue(code, bytes, scale, unit, sep, text));
        return text;
    };
    const std::uint64_t energy = MeterItemValue(0, t) | std::uint64_t{MeterItemValue(1, t)} << 32;
    const std::uint64_t pulses = MeterItemValue(6, t) | std::uint64_t{MeterItemValue(7, t)} << 32;
    return DataRowPrefix(id, t, d) + d + present(6, energy, 1) + d + present(4, MeterItemValue(2, t), 0.001) + d +
           present(5, MeterItemValue(3, t), 1) + d + present(4, MeterItemValue(4, t), 1, "date-time") + d +
           present(4, MeterItemValue(5, t), 0.001) + d + present(7, pulses, 1) + d +
           present(4, MeterItemValue(8, t), 0.01) + d + present(4, MeterItemValue(9, t), 0.01);
}

std::vector<std::string> DataRows(const fs::path& csv) {
    std::ifstream in(csv);
    std::vector<std::string> rows;
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (++n > 6) rows.push_back(line);
    return rows;
}

struct Plc {
    explicit Plc(const std::string& family = "ordinary", std::uint32_t records = 200) {
        plcsim::SimConfig cfg = plcsim::FamilyConfig(family);
        sim = std::make_unique<plcsim::PlcSim>(cfg);
        sim->Start();
        sim->SetClock(kT0 - 1);
        plcsim::ArchiveSettings s;
        plcsim::ArchiveSetup a;
        a.time0 = kT0;
        a.rptPar = (1u << 30) + kPeriod;
        a.numRecs = records;
        a.orderNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        s.archives.push_back(a);
        EXPECT_EQ(sim->ConfigureArchives(s), 2);
        sim->AdvanceClock(1);  // the first record, at kT0
    }
    std::unique_ptr<plcsim::PlcSim> sim;
};

struct Desk {
    test::TempDir dir;
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    fs::path csv = dir / "heat.csv";
    fs::path cfg;

    Desk(std::uint16_t port, const std::string& delimiter = ";", int decimalLocale = -1) {
        cfg = dir.Write("readout.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n", port,
                                                  csv.string()));
        dir.Write("heat.csv", GatewayHeader(delimiter));
        this->delimiter = delimiter;
        this->decimalLocale = decimalLocale;
    }
    ReadoutRunResult Run(bool changeMode = false) {
        CAppState app(prompter);
        app.appSettings.csvDelim = delimiter;
        app.appSettings.decimalLocale = decimalLocale;
        app.controlFilePath = cfg.string();
        app.flashSettleMs = 0;
        ReadoutRunOptions o;
        o.changeMode = changeMode;
        return RunReadout(app, o);
    }
    std::string delimiter;
    int decimalLocale;
};

std::string LastMessage(const test::CScriptedPrompter& p) { return p.messages.empty() ? "" : p.messages.back().text; }

}  // namespace

TEST(ReadoutE2e, FirstFillsTheCsvThenOnlyNewRecordsAreAppended) {
    Plc plc;
    plc.sim->AdvanceClock(10 * kPeriod);  // records at kT0 .. kT0 + 10 periods: 11
    Desk desk(plc.sim->Port());
    ReadoutRunResult r = desk.Run();
    ASSERT_TRUE(r.completed) << LastMessage(desk.prompter);
    EXPECT_EQ(LastMessage(desk.prompter), "Vyčítání archivu ukončeno, nové záznamy uloženy.");
    auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 11u);
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], ExpectedRow(static_cast<std::uint16_t>(i), kT0 + i * kPeriod, ";", "."));
    EXPECT_NE(test::ReadFile(desk.csv).find(";Seriove c.:;;12345678;12345678;12345678;12345678;23456789;23456789;"
                                            "34567890;34567890\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(BackupPath(desk.csv)));
    EXPECT_TRUE(fs::exists(CheckPath(desk.csv)));
    EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0) << "the pause bit is cleared";

    // Nothing new: nothing appended.
    desk.prompter.messages.clear();
    const std::string before = test::ReadFile(desk.csv);
    r = desk.Run();
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(desk.prompter.MessageTexts(), std::vector<std::string>{"Kontrola archivu ukončena, žádné nové záznamy nezjištěny."});
    EXPECT_EQ(test::ReadFile(desk.csv), before);

    // Time goes on: exactly the new records.
    plc.sim->AdvanceClock(5 * kPeriod);
    r = desk.Run();
    ASSERT_TRUE(r.completed);
    ASSERT_EQ(r.jobs.size(), 1u);
    EXPECT_EQ(r.jobs[0].appended, 5u);
    rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[15], ExpectedRow(15, kT0 + 15 * kPeriod, ";", "."));
}

TEST(ReadoutE2e, AWrappedRingIsReadInTwoRangesWithoutGapOrRepeat) {
    Plc plc("ordinary", 10);
    plc.sim->AdvanceClock(6 * kPeriod);
    Desk desk(plc.sim->Port(), ";", 6156);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    plc.sim->AdvanceClock(8 * kPeriod);  // the ring of 10 wraps; the 8 new records straddle its end
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 15u);
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], ExpectedRow(static_cast<std::uint16_t>(i), kT0 + i * kPeriod, ";", ",")) << i;
}

TEST(ReadoutE2e, FamilyAThroughThePageSpace) {
    Plc plc("A");
    plc.sim->AdvanceClock(3 * kPeriod);
    Desk desk(plc.sim->Port(), "\t");
    ReadoutRunResult r = desk.Run();
    ASSERT_TRUE(r.completed) << ::testing::PrintToString(desk.prompter.MessageTexts());
    auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], ExpectedRow(3, kT0 + 3 * kPeriod, "\t", "."));
}

TEST(ReadoutE2e, AFaultLeavesTheCsvAndTheNextRunAppendsExactlyTheMissingRecords) {
    Plc plc;
    plc.sim->AdvanceClock(4 * kPeriod);
    Desk desk(plc.sim->Port());
    ASSERT_TRUE(desk.Run().completed);
    plc.sim->AdvanceClock(4 * kPeriod);
    const std::string before = test::ReadFile(desk.csv);

    // The PLC answers the data read with an error: the archive fails, the CSV stays.
    plc.sim->AddFault("error:0x59@12");
    ReadoutRunResult r = desk.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    plc.sim->ClearFaults();

    // The connection drops mid-archive: the control-bit warning, the CSV as it was.
    desk.prompter.messages.clear();
    plc.sim->AddFault("close@12");
    r = desk.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    bool warned = false;
    for (const auto& m : desk.prompter.messages)
        warned = warned || m.text.rfind("Zpracování zvoleného archivu je nyní v automatu nejspíš pozastaveno", 0) == 0;
    EXPECT_TRUE(warned);
    plc.sim->ClearFaults();

    // The next read-out appends exactly what is missing. The dropped connection left the archive
    // paused, so the record due meanwhile is written only when this run resumes it: the run after
    // brings it.
    plc.sim->AdvanceClock(kPeriod);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_EQ(DataRows(desk.csv).size(), 9u);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 10u);
    for (std::uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 3), fmt::format("{:02};", i));
}

TEST(ReadoutE2e, ARefusedRenameKeepsEveryRecordOnDisk) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    // A backup that cannot be removed: a folder with something in it.
    fs::create_directories(BackupPath(desk.csv) / "keep");
    ASSERT_TRUE(desk.Run().completed);
    bool reported = false;
    for (const auto& m : desk.prompter.messages)
        reported = reported || m.text.find("Nyní platí jména souborů:\npuvodní:  '" + desk.csv.string() + "'\nnový:  '" +
                                           NewPath(desk.csv).string() + "'") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(DataRows(NewPath(desk.csv)).size(), 3u) << "the new records wait in the new file";
    EXPECT_EQ(DataRows(desk.csv).size(), 0u);

    // Once the backup can go, the next run saves everything once.
    fs::remove_all(BackupPath(desk.csv));
    ASSERT_TRUE(desk.Run().completed);
    EXPECT_EQ(DataRows(desk.csv).size(), 3u);
}

TEST(ReadoutE2e, ChangeRecordsGoToTheirOwnFile) {
    Plc plc;
    plc.sim->AdvanceClock(kPeriod);
    plc.sim->SetMeterId(1, 1234);
    plc.sim->SetMeterError(2, true, 0x1A);
    Desk desk(plc.sim->Port());
    const fs::path out = desk.dir / "changes.csv";
    desk.prompter.fileAnswers = {out};
    ReadoutRunResult r = desk.Run(true);
    ASSERT_TRUE(r.completed) << LastMessage(desk.prompter);
    const std::string text = test::ReadFile(out);
    EXPECT_EQ(text.rfind("Datum;Cas;M-Bus adresa;Udalost;Hodnota\n", 0), 0u) << text;
    EXPECT_NE(text.find(";2;!Zmena ID merice.;00001234"), std::string::npos) << text;
    EXPECT_NE(text.find(";3;!Chybny stav merice (DataErr="), std::string::npos) << text;
    EXPECT_NE(text.find("AppErr=0x1A)."), std::string::npos) << text;
    EXPECT_EQ(text.back(), ';') << "no line end after the last row, whose value cell is empty";
}

TEST(ReadoutE2e, FamilyAShowsTheMetersOfTheArchiveBeingRead) {
    plcsim::PlcSim sim(plcsim::FamilyConfig("A"));
    sim.Start();
    sim.SetClock(kT0 - 1);
    plcsim::ArchiveSettings s;
    plcsim::ArchiveSetup heat, electricity;
    heat.time0 = electricity.time0 = kT0;
    heat.rptPar = electricity.rptPar = (1u << 30) + kPeriod;
    heat.numRecs = electricity.numRecs = 50;
    heat.orderNumbers = {2};
    electricity.orderNumbers = {8, 9};
    s.archives = {heat, electricity};
    ASSERT_EQ(sim.ConfigureArchives(s), 2);
    sim.AdvanceClock(2 * kPeriod + 1);

    test::TempDir dir;
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    const fs::path csv = dir.Write("el.csv", ";Seriove c.:;;;\n;Format:;;0x4|4|0.01;0x4|4|0.01\nid;datum;cas;;\n");
    CAppState app(prompter);
    app.appSettings.csvDelim = ";";
    app.flashSettleMs = 0;
    app.controlFilePath =
        dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n2=\"{}\"\n", sim.Port(), csv.string()))
            .string();
    ASSERT_TRUE(RunReadout(app).completed) << LastMessage(prompter);
    EXPECT_EQ(test::ReadFile(csv).substr(0, 34), ";Seriove c.:;;34567890;34567890\n;F");
}

// Whatever frame of a read-out fails, and however, the next clean read-outs leave the CSV with
// every record once, in order.
TEST(ReadoutE2e, AFailureAtAnyFrameCostsNoRecord) {
    for (const char* kind : {"error:0x59", "close", "garbage"}) {
        for (int frame = 1; frame <= 24; ++frame) {
            Plc plc("ordinary", 12);
            plc.sim->AdvanceClock(5 * kPeriod);
            Desk desk(plc.sim->Port());
            ASSERT_TRUE(desk.Run().completed);
            plc.sim->AdvanceClock(9 * kPeriod);  // the ring of 12 wraps
            plc.sim->AddFault(fmt::format("{}@{}", kind, frame));
            desk.Run();
            plc.sim->ClearFaults();
            plc.sim->AdvanceClock(kPeriod);
            desk.Run();
            desk.Run();  // records held back while a failed run left the archive paused
            auto rows = DataRows(desk.csv);
            ASSERT_EQ(rows.size(), 16u) << kind << " at frame " << frame;
            for (std::uint32_t i = 0; i < rows.size(); ++i)
                ASSERT_EQ(rows[i], ExpectedRow(static_cast<std::uint16_t>(i), kT0 + i * kPeriod, ";", "."))
                    << kind << " at frame " << frame;
        }
    }
}

TEST(ReadoutE2e, TheLibraryStateDecidesTheMessageAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> ref;  // bytes 1..16 of the reference block: signature .. libState
        const char* message;
    };
    auto block = [](std::uint32_t sig, std::uint8_t archives, std::uint8_t state) {
        std::vector<std::uint8_t> b(16, 0);
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(sig >> (8 * i));
        b[4] = 0x00, b[5] = 0x01;            // dataAddr 0x100
        b[8] = 0x00, b[9] = 0x10;            // cfgSize 4096
        b[10] = 0x00, b[11] = 0x00, b[12] = 0x01;  // archSize 0x10000
        b[14] = archives;
        b[15] = state;
        return b;
    };
    const Case cases[] = {
        {"never configured", block(0, 0, 0), "V programu nebyl nalezen žádný archiv."},
        {"no settings", block(20 * 65537, 0, 0), "V automatu není nahráno platné nastavení archivů."},
        {"too big", block(20 * 65537, 0, 248),
         "Chyba nastavení archivů, paměťové naroky archivu přesahují dostupnou paměť v automatu."},
        {"library error", block(20 * 65537, 0, 7), "Chyba nastavení archivu, knihovna reportuje chybový kód '7'."},
        {"halves differ", block(20 | 21 << 16, 1, 2), "Program v automatu nepoužívá správnou archivační knihovnu ?"},
        {"head disagrees", block(20 * 65537, 1, 2), "Program v automatu nepoužívá správnou archivační knihovnu ?"},
    };
    for (const Case& c : cases) {
        plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
        sim.Start();
        sim.Write(0x30000041, c.ref);  // behind the library's back, as a foreign program would
        Desk desk(sim.Port());
        const std::string before = test::ReadFile(desk.csv);
        ReadoutRunResult r = desk.Run();
        EXPECT_FALSE(r.started) << c.name;
        EXPECT_EQ(desk.prompter.MessageTexts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(test::ReadFile(desk.csv), before) << c.name;
        EXPECT_EQ(sim.Read(0x30000000 + 0x100 + 4096 + 55, 1)[0], 0) << c.name << ": no archive was paused";
    }
}

// Rows whose delimiter is also the decimal separator split every value in two: the writer refuses
// them as a program error and the file stays as it was.
TEST(ReadoutE2e, TheWriterRefusesADelimiterEqualToTheDecimalSeparator) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port(), ",", 6156);
    const std::string before = test::ReadFile(desk.csv);
    ReadoutRunResult r = desk.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(desk.prompter.programErrors.size(), 1u);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    EXPECT_FALSE(fs::exists(NewPath(desk.csv)));
}
