// The read-out run end to end: the TCP client against the in-process simulated PLC with its
// archive library, on 127.0.0.1 with an ephemeral port.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "app/ReadoutRun.h"
#include "readout/ArchiveCsv.h"
#include "readout/MbusValue.h"
#include "readout/PlcTime.h"
#include "sim/MbusGateway.h"
#include "support/FileLock.h"
#include "support/SystemErrorText.h"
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
        app.pauseSettleMs = 0;
        if (setup) setup(app);
        ReadoutRunOptions o;
        o.changeMode = changeMode;
        return RunReadout(app, o);
    }
    std::function<void(CAppState&)> setup;  // called before the run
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
    EXPECT_EQ(rows[0],
              "00;14.11.2023;22:13:20;46355921;1992.945;874.13776;14.11.2023 22:13;819.719;835061;26556.99;9156.24");
    EXPECT_EQ(test::ReadFile(BackupPath(desk.csv)), GatewayHeader(";")) << "the backup is the version before";
    // The check file: a marker row for the first record appended, then the two status bytes of
    // every column (the second slot's for a two-slot one). The simulated gateway raises the first
    // byte of item 2 in hour 472222 (records 0-3), of item 1 in the hour after (4-7), and the
    // second byte of item 5 on day 19675 and of item 4 on day 19676 (records 8-10).
    const std::string hour0 = "0|0x00;1|0x00;0|0x00;0|0x00;0|0x80;0|0x00;0|0x00;0|0x00\n";
    const std::string hour1 = "1|0x00;0|0x00;0|0x00;0|0x00;0|0x80;0|0x00;0|0x00;0|0x00\n";
    const std::string day1 = "0|0x00;0|0x00;0|0x00;0|0x80;0|0x00;0|0x00;0|0x00;0|0x00\n";
    std::string check = "[0] Tue Nov 14 22:13:20 2023;;;;;;;\n";
    for (int i = 0; i < 4; ++i) check += hour0;
    for (int i = 0; i < 4; ++i) check += hour1;
    for (int i = 0; i < 3; ++i) check += day1;
    EXPECT_EQ(test::ReadFile(CheckPath(desk.csv)), check);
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
    EXPECT_EQ(rows[15],
              "15;15.11.2023;01:58:20;46359449;1993.097;1012.6738;15.11.2023 01:58;819.742;835084;26556.99;"
              "9156.91");
    EXPECT_EQ(test::ReadFile(BackupPath(desk.csv)), before);
    check += "[11] Wed Nov 15 00:58:20 2023;;;;;;;\n";
    for (int i = 0; i < 5; ++i) check += day1;
    EXPECT_EQ(test::ReadFile(CheckPath(desk.csv)), check) << "the check file only grows";
}

// Each record once, in order, whatever the family (the page space of family A), the ring's size
// (a ring that wraps between two read-outs is read in two ranges), the delimiter and the decimal
// separator.
TEST(ReadoutE2e, EveryRecordOnceForEachFamilyRingAndSeparators) {
    struct Case {
        const char* family;
        std::uint32_t ring;
        const char* delimiter;
        int decimalLocale;
        const char* separator;
        std::vector<std::uint32_t> periods;  // the clock moves on this much before each read-out
        std::string lastRow;
    } cases[] = {
        {"ordinary", 10, ";", 6156, ",", {6, 8},  // the 8 new records straddle the ring's end
         "14;15.11.2023;01:43:20;46359197;1993,086;1003,0287;15.11.2023 01:43;819,74;835082;26556,99;"
         "9156,87"},
        {"A", 200, "\t", -1, ".", {3},
         "03\t14.11.2023\t22:58:20\t46356585\t1992.974\t898.12427\t14.11.2023 22:58\t819.725\t"
         "835067\t26556.99\t9156.37"},
    };
    for (const Case& c : cases) {
        Plc plc(c.family, c.ring);
        Desk desk(plc.sim->Port(), c.delimiter, c.decimalLocale);
        std::uint32_t records = 1;
        for (std::uint32_t periods : c.periods) {
            plc.sim->AdvanceClock(periods * kPeriod);
            records += periods;
            ASSERT_TRUE(desk.Run().completed) << c.family << ": " << ::testing::PrintToString(desk.prompter.MessageTexts());
        }
        auto rows = DataRows(desk.csv);
        ASSERT_EQ(rows.size(), records) << c.family;
        for (std::uint32_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], ExpectedRow(static_cast<std::uint16_t>(i), kT0 + i * kPeriod, c.delimiter, c.separator))
                << c.family << " " << i;
        EXPECT_EQ(rows.back(), c.lastRow) << c.family;
    }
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

    // The connection drops mid-archive: the CSV as it was; the run opens the connection again
    // to resume the archive, so there is no control-bit warning and the PLC goes on recording.
    desk.prompter.messages.clear();
    plc.sim->AddFault("close@12");
    r = desk.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    for (const std::string& text : desk.prompter.MessageTexts()) EXPECT_EQ(text.find("pozastaveno"), std::string::npos);
    EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0);
    plc.sim->ClearFaults();

    // The PLC falls silent for one reply: the call times out, which closes the connection; the run
    // opens it again and resumes the archive.
    plc.sim->AddFault("silence@12");
    r = desk.Run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0);
    plc.sim->ClearFaults();

    // The next read-out appends exactly what is missing, the record due meanwhile included.
    plc.sim->AdvanceClock(kPeriod);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 10u);
    for (std::uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 3), fmt::format("{:02};", i));
}

// The connection drops mid-archive and the user repeats the archive: the repeat reads over the
// connection opened again to resume it, never over the dropped one.
TEST(ReadoutE2e, ARepeatAfterADroppedConnectionReadsOverTheNewOne) {
    Plc plc;
    plc.sim->AdvanceClock(4 * kPeriod);
    Desk desk(plc.sim->Port());
    plc.sim->AddFault("close@12");
    desk.prompter.messageAnswers = {{1, true}, {1, true}};  // "OK" to the error, then the repeat
    const ReadoutRunResult r = desk.Run();
    const auto texts = desk.prompter.MessageTexts();
    // The failure is told once; the archive resumed over the new connection is no second failure.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Pokusit se zopakovat vyčtení ?") << ::testing::PrintToString(texts);
    EXPECT_TRUE(r.completed) << LastMessage(desk.prompter);
    EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0);
    EXPECT_FALSE(DataRows(desk.csv).empty());
}

// A stop (closing the program, Ctrl+C) or a cancel in the progress window, raised while any read
// of the archive runs: the archive is resumed, no paused archive is reported, the CSV stays as it
// was, and the next run appends exactly the missing records. A stop also ends the run without
// offering a repeat.
TEST(ReadoutE2e, AStopOrCancelResumesTheArchiveAndLeavesTheCsv) {
    // The operations behind a progress window: the header, the meters, the two ranges of a
    // wrapped ring.
    for (bool stop : {true, false})
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        const std::string name = fmt::format("{} at {}", stop ? "stop" : "cancel", stopAt);
        Plc plc("ordinary", 12);
        plc.sim->AdvanceClock(5 * kPeriod);
        Desk desk(plc.sim->Port());
        ASSERT_TRUE(desk.Run().completed);
        plc.sim->AdvanceClock(9 * kPeriod);
        const std::string before = test::ReadFile(desk.csv);
        desk.prompter.messages.clear();
        int started = 0;
        desk.setup = [&](CAppState& app) {
            desk.prompter.onProgressStart = [&, a = &app](CDlgProgressParam& param) {
                if (++started != stopAt) return;
                if (stop) a->stopRequest = 1;
                param.cancel = 1;
            };
        };
        const auto connections = plc.sim->Connections();
        const ReadoutRunResult r = desk.Run();  // a cancel is followed by "Konec" to the repeat question
        EXPECT_EQ(plc.sim->Connections(), connections + 1) << name << ": the working link resumed it";
        ASSERT_EQ(started, stopAt) << name << ": the run went on after the stop";
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.completed) << name;
        ASSERT_EQ(r.jobs.size(), 1u) << name;
        EXPECT_FALSE(r.jobs[0].finished) << name;
        for (const std::string& text : desk.prompter.MessageTexts()) {
            if (stop) {
                EXPECT_EQ(text.find("Pokusit se zopakovat"), std::string::npos) << name;
            }
            EXPECT_EQ(text.find("pozastaveno"), std::string::npos) << name;
        }
        EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0) << name << ": the archive was resumed";
        EXPECT_EQ(test::ReadFile(desk.csv), before) << name;

        desk.setup = nullptr;
        desk.prompter.onProgressStart = nullptr;
        plc.sim->AdvanceClock(kPeriod);
        ASSERT_TRUE(desk.Run().completed) << name;
        auto rows = DataRows(desk.csv);
        ASSERT_EQ(rows.size(), 16u) << name;
        for (std::uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 3), fmt::format("{:02};", i));
    }
}

TEST(ReadoutE2e, ARefusedRenameKeepsEveryRecordOnDisk) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    // A backup that cannot be removed: a folder with something in it.
    fs::create_directories(BackupPath(desk.csv) / "keep");
    const std::string before = test::ReadFile(desk.csv);
    const ReadoutRunResult r = desk.Run();
    EXPECT_FALSE(r.completed) << "records that did not reach the CSV are a failure";
    ASSERT_EQ(r.jobs.size(), 1u);
    EXPECT_EQ(r.jobs[0].appended, 0u);
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    EXPECT_EQ(test::ReadFile(CheckPath(desk.csv)), "") << "no status rows for records the CSV did not get";
    bool reported = false;
    for (const auto& m : desk.prompter.messages)
        reported = reported || m.text.find("Nyní platí jména souborů:\npuvodní:  '" + desk.csv.string() + "'\nnový:  '" +
                                           NewPath(desk.csv).string() + "'") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(DataRows(NewPath(desk.csv)).size(), 3u) << "the new records wait in the new file";
    EXPECT_EQ(DataRows(desk.csv).size(), 0u);

    // Once the backup can go, the next run replaces the waiting copy and saves everything once.
    fs::remove_all(BackupPath(desk.csv));
    ASSERT_TRUE(desk.Run().completed);
    EXPECT_EQ(DataRows(desk.csv).size(), 3u);
    EXPECT_FALSE(fs::exists(NewPath(desk.csv)));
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
    app.pauseSettleMs = 0;
    app.controlFilePath =
        dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n2=\"{}\"\n", sim.Port(), csv.string()))
            .string();
    ASSERT_TRUE(RunReadout(app).completed) << LastMessage(prompter);
    EXPECT_EQ(test::ReadFile(csv).substr(0, 34), ";Seriove c.:;;34567890;34567890\n;F");
}

// A control file with "-ask" and "-archsel": the password is asked, the archive chosen by number
// (a number that names none is refused and asked again), and the meters of that archive are shown
// before its records are read.
TEST(ReadoutE2e, TheUserChoosesTheArchiveAndSeesItsMeters) {
    setenv("TZ", "UTC", 1);  // the overview shows the settings file's time as local time
    tzset();
    plcsim::SimConfig config = plcsim::FamilyConfig("A");
    config.password = 4321;
    plcsim::PlcSim sim(config);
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
    ASSERT_EQ(sim.ConfigureArchives(s, "sim.arcm", kT0), 2);
    sim.AdvanceClock(2 * kPeriod + 1);

    test::TempDir dir;
    test::ScopedDataHome home;
    test::CScriptedPrompter prompter;
    const std::string header = ";Seriove c.:;;;\n;Format:;;0x4|4|0.01;0x4|4|0.01\nid;datum;cas;;\n";
    const fs::path heatCsv = dir.Write("heat.csv", ";Seriove c.:;;\n;Format:;;0x4|4|0.001\nid;datum;cas;\n");
    const fs::path elCsv = dir.Write("el.csv", header);
    CAppState app(prompter);
    app.appSettings.csvDelim = ";";
    app.appSettings.decimalLocale = -1;
    app.flashSettleMs = 0;
    app.pauseSettleMs = 0;
    app.controlFilePath = dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} -ask\n-archsel\n"
                                                         "1=\"{}\"\n2=\"{}\"\n",
                                                         sim.Port(), heatCsv.string(), elCsv.string()))
                              .string();
    prompter.passwordAnswers = {4321};
    prompter.numberAnswers = {"3", "2"};
    const ReadoutRunResult r = RunReadout(app);
    ASSERT_TRUE(r.completed) << ::testing::PrintToString(prompter.MessageTexts());
    ASSERT_EQ(r.jobs.size(), 1u);
    EXPECT_EQ(r.jobs[0].archiveNumber, 2u);
    EXPECT_EQ(prompter.MessageTexts(),
              (std::vector<std::string>{"Nebylo zadáno platné číslo archivu.", "Uložení dat archivu probehlo v pořádku."}));
    ASSERT_EQ(prompter.meterInfos.size(), 1u);
    EXPECT_EQ(prompter.meterInfos[0].title, "Dostupné údaje k archivu");
    EXPECT_EQ(prompter.meterInfos[0].mode, 1);
    EXPECT_EQ(prompter.meterInfos[0].text,
              "Nahrán soubor nastavení:\r\n'sim.arcm'\r\nčas souboru: 14.11.2023 22:13:20\r\n\r\n"
              "Brána M-Bus v programu automatu pracuje.\r\n"
              "\r\nPřehled k archivu 2\r\n--------------------\r\nDostupných záznamů hodnot: 3 (záznamy s ID 0 až 2)\r\n"
              "\r\nMěřič 1:\r\nAdr    3 | ID  34567890 | Bd  2400\r\nStatus  0x00 | Medium  'Electricity'\r\n"
              "ArchValues  1-2 (2) | DataErr  0\r\n");
    EXPECT_EQ(test::ReadFile(heatCsv), ";Seriove c.:;;\n;Format:;;0x4|4|0.001\nid;datum;cas;\n") << "not chosen";
    const std::string el = test::ReadFile(elCsv);
    EXPECT_NE(el.find("\n00;14.11.2023;22:13:20;26556.99;9156.24\n01;14.11.2023;22:28:20;26556.99;9156.28\n"
                      "02;14.11.2023;22:43:20;26556.99;9156.33\n"),
              std::string::npos)
        << el;

    // Without a password there is no read-out, and nothing is asked after.
    prompter.messages.clear();
    prompter.numberAnswers = {"2"};
    EXPECT_FALSE(RunReadout(app).started);
    EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(prompter.numberAnswers.size(), 1u);
}

// Whatever frame of a read-out fails, and however, the failed run leaves the CSV as it was and
// the next clean read-outs leave it with every record once, in order.
TEST(ReadoutE2e, AFailureAtAnyFrameCostsNoRecord) {
    // The frames of the read-out under test, up to the last (the write that resumes the archive
    // after the second range behind the ring's end).
    std::uint64_t frames = 0;
    {
        Plc plc("ordinary", 12);
        plc.sim->AdvanceClock(5 * kPeriod);
        Desk desk(plc.sim->Port());
        ASSERT_TRUE(desk.Run().completed);
        plc.sim->AdvanceClock(9 * kPeriod);
        const auto before = plc.sim->FramesServed();
        ASSERT_TRUE(desk.Run().completed);
        frames = plc.sim->FramesServed() - before;
        ASSERT_GE(frames, 25u);
    }
    for (const char* kind : {"error:0x59", "close", "garbage"}) {
        for (std::uint64_t frame = 1; frame <= frames; ++frame) {
            Plc plc("ordinary", 12);
            plc.sim->AdvanceClock(5 * kPeriod);
            Desk desk(plc.sim->Port());
            ASSERT_TRUE(desk.Run().completed);
            plc.sim->AdvanceClock(9 * kPeriod);  // the ring of 12 wraps
            const std::string before = test::ReadFile(desk.csv);
            plc.sim->AddFault(fmt::format("{}@{}", kind, frame));
            const ReadoutRunResult failed = desk.Run();
            EXPECT_FALSE(failed.completed) << kind << " at frame " << frame;
            EXPECT_EQ(desk.prompter.programErrors, std::vector<std::string>{}) << kind << " at frame " << frame;
            EXPECT_EQ(test::ReadFile(desk.csv), before) << kind << " at frame " << frame;
            // Whether the link broke or the PLC refused a frame, the archive records again.
            EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0) << kind << " at frame " << frame;
            plc.sim->ClearFaults();
            plc.sim->AdvanceClock(kPeriod);
            desk.Run();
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
        std::uint8_t command = 0;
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
        // An upload cut off after it stopped the library: no settings until the next upload.
        {"upload cut off", block(20 * 65537, 0, 2), "V automatu není nahráno platné nastavení archivů.", 17},
        {"signature, no archives, running", block(20 * 65537, 0, 2),
         "Program v automatu nepoužívá správnou archivační knihovnu ?"},
    };
    for (const Case& c : cases) {
        plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
        sim.Start();
        sim.Write(0x30000041, c.ref);  // behind the library's back, as a foreign program would
        sim.Write(0x30000040, {c.command});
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

// A long file is copied as it is, with its serial-number row refreshed, and the new records follow
// its last row (whose ID 65535 wraps to the PLC's first, 0), whether or not that row ends its line.
TEST(ReadoutE2e, ALongFileIsCopiedAsItIsAndTheNewRecordsFollowItsLastRow) {
    const std::string emptySerials = ";Seriove c.:;;;;;;;;;\n";
    const std::string serials =
        ";Seriove c.:;;12345678;12345678;12345678;12345678;23456789;23456789;34567890;34567890\n";
    for (const bool finalLineFeed : {true, false}) {
        SCOPED_TRACE(finalLineFeed);
        Plc plc;
        plc.sim->AdvanceClock(4 * kPeriod);  // records 0..4
        Desk desk(plc.sim->Port());
        std::string old = GatewayHeader(";");
        for (std::uint32_t i = 0; i < 3000; ++i)  // about 300 KiB of older rows, the last with ID 65535
            old += ExpectedRow(static_cast<std::uint16_t>(65535 - 2999 + i), kT0 - (3000 - i) * kPeriod, ";", ".") + "\n";
        if (!finalLineFeed) old.pop_back();
        desk.dir.Write("heat.csv", old);

        ReadoutRunResult r = desk.Run();
        ASSERT_TRUE(r.completed) << LastMessage(desk.prompter);
        EXPECT_EQ(desk.prompter.MessageTexts(), std::vector<std::string>{"Vyčítání archivu ukončeno, nové záznamy uloženy."});
        std::string expected = old;
        ASSERT_NE(expected.find(emptySerials), std::string::npos);
        expected.replace(expected.find(emptySerials), emptySerials.size(), serials);
        if (!finalLineFeed) expected += "\n";
        for (std::uint32_t i = 0; i < 5; ++i)
            expected += ExpectedRow(static_cast<std::uint16_t>(i), kT0 + i * kPeriod, ";", ".") + "\n";
        EXPECT_EQ(test::ReadFile(desk.csv), expected);
        EXPECT_EQ(test::ReadFile(BackupPath(desk.csv)), old);
    }
}

// A full disk: the new copy cannot be written, the CSV stays as it was, the message names the
// failure, and the next read-out with room saves every record. (The disk is "full" through the
// process's file size limit: no file may grow beyond the CSV's size.)
TEST(ReadoutE2e, AFullDiskLeavesTheCsvAsItWasAndSaysWhy) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    const std::string before = test::ReadFile(desk.csv);

    ReadoutRunResult r;
    {
        test::FileSizeLimit limit(before.size() + 10);
        r = desk.Run();
    }
    EXPECT_EQ(test::ReadFile(desk.csv), before);
    EXPECT_FALSE(fs::exists(NewPath(desk.csv)));
    EXPECT_FALSE(fs::exists(BackupPath(desk.csv)));
    bool reported = false;
    for (const auto& m : desk.prompter.messages)
        reported = reported || (m.text.find(ErrnoText(EFBIG)) == 0 &&
                                m.text.find("Zápis nové kopie souboru archivu se nezdařil, soubor '" + desk.csv.string() +
                                            "' zůstal beze změny.") != std::string::npos);
    EXPECT_TRUE(reported) << ::testing::PrintToString(desk.prompter.MessageTexts());
    EXPECT_NE(LastMessage(desk.prompter), "Vyčítání archivu ukončeno, nové záznamy uloženy.");
    EXPECT_TRUE(r.jobs.empty() || r.jobs[0].appended == 0) << "nothing is reported as saved";

    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_EQ(DataRows(desk.csv).size(), 3u);
}

// A file whose last row is its serial-number row: the refreshed row ends its line and the records
// follow it, with no empty line between that would spoil the file for the next read-out.
TEST(ReadoutE2e, RecordsFollowASerialNumberRowAtTheEnd) {
    Plc plc;
    plc.sim->AdvanceClock(kPeriod);
    Desk desk(plc.sim->Port());
    const std::string emptySerials = ";Seriove c.:;;;;;;;;;\n";
    std::string header = GatewayHeader(";");
    header.erase(header.find(emptySerials), emptySerials.size());
    desk.dir.Write("heat.csv", header + emptySerials);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_EQ(test::ReadFile(desk.csv),
              header + ";Seriove c.:;;12345678;12345678;12345678;12345678;23456789;23456789;34567890;34567890\n" +
                  ExpectedRow(0, kT0, ";", ".") + "\n" + ExpectedRow(1, kT0 + kPeriod, ";", ".") + "\n");
    plc.sim->AdvanceClock(kPeriod);
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_EQ(DataRows(desk.csv).size(), 3u);
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Status rows of a check file: every row but the marker rows.
std::size_t StatusRows(const fs::path& check) {
    std::size_t n = 0;
    for (const std::string& line : Lines(test::ReadFile(check))) n += !line.empty() && line[0] != '[';
    return n;
}

bool Told(const test::CScriptedPrompter& p, const std::string& part) {
    for (const auto& m : p.messages)
        if (m.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// What the user set on the file stays: its permissions, a symbolic link (the link's target gets
// the records and the backup lies beside it), and Windows line ends.
TEST(ReadoutE2e, TheCsvKeepsItsPermissionsLinkAndLineEnds) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    {
        Desk desk(plc.sim->Port());
        std::string crlf;
        for (const std::string& line : Lines(GatewayHeader(";"))) crlf += line + "\r\n";
        desk.dir.Write("heat.csv", crlf);
        fs::permissions(desk.csv, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
        EXPECT_EQ(fs::status(desk.csv).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string text = test::ReadFile(desk.csv);
        EXPECT_EQ(DataRows(desk.csv).size(), 3u);
        std::size_t lineFeeds = 0, crLineFeeds = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') ++lineFeeds, crLineFeeds += i > 0 && text[i - 1] == '\r';
        EXPECT_EQ(crLineFeeds, lineFeeds) << text;
        EXPECT_EQ(test::ReadFile(CheckPath(desk.csv)).find("\r\n") != std::string::npos, true);
    }
    {
        Desk desk(plc.sim->Port());
        fs::create_directories(desk.dir / "real");
        fs::rename(desk.csv, desk.dir / "real" / "heat.csv");
        fs::create_symlink(desk.dir / "real" / "heat.csv", desk.csv);
        ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
        EXPECT_TRUE(fs::is_symlink(desk.csv));
        EXPECT_EQ(DataRows(desk.dir / "real" / "heat.csv").size(), 3u);
        EXPECT_EQ(test::ReadFile(desk.dir / "real" / "heat.bak.csv"), GatewayHeader(";"));
        EXPECT_EQ(StatusRows(CheckPath(desk.csv)), 3u);
    }
}

// A swap cut short by an older version (the CSV renamed to the backup, the complete new copy not
// yet in place) is finished; a new copy beside its CSV is removed. Each is told, and the records
// end up in the file once.
TEST(ReadoutE2e, LeftoversOfAnInterruptedSwapAreFinishedOrRemoved) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    ASSERT_TRUE(desk.Run().completed);
    const std::string saved = test::ReadFile(desk.csv);

    fs::copy_file(desk.csv, NewPath(desk.csv));
    fs::rename(desk.csv, BackupPath(desk.csv));
    plc.sim->AdvanceClock(kPeriod);
    desk.prompter.messages.clear();
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_TRUE(Told(desk.prompter, "Soubor archivu '" + desk.csv.string() + "' chyběl"));
    EXPECT_EQ(DataRows(desk.csv).size(), 4u);
    EXPECT_EQ(test::ReadFile(BackupPath(desk.csv)), saved);

    desk.dir.Write("heat.csv.new", "half a copy");
    plc.sim->AdvanceClock(kPeriod);
    desk.prompter.messages.clear();
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_TRUE(Told(desk.prompter, "Nedokončená kopie '" + NewPath(desk.csv).string() + "'"));
    EXPECT_FALSE(fs::exists(NewPath(desk.csv)));
    const auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 5u);
    for (std::uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 3), fmt::format("{:02};", i));

    // A CSV that is simply missing (no backup): not guessed at, and the message names it.
    fs::remove(desk.csv);
    fs::remove(BackupPath(desk.csv));
    EXPECT_FALSE(desk.Run().completed);
    EXPECT_TRUE(Told(desk.prompter, "'" + desk.csv.string() + "': " + ErrnoText(ENOENT) +
                                        "\n\nOpakovat pokus o otevření souboru pro zápis ?"));
}

// The check file follows its CSV: rows of records the CSV never got (a read-out killed between
// the two) are cut off, rows missing for records it has are filled in as unknown; a check file in
// step is left alone without a word.
TEST(ReadoutE2e, TheCheckFileIsBroughtInStepWithItsCsv) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    ASSERT_TRUE(desk.Run().completed);
    const fs::path check = CheckPath(desk.csv);
    ASSERT_EQ(StatusRows(check), 3u);

    const std::string block = "[9] Wed Nov 15 00:58:20 2023;;;;;;;\n";
    const std::string row = "0|0x00;0|0x00;0|0x00;0|0x00;0|0x00;0|0x00;0|0x00;0|0x00\n";
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;  // of a check file in step
        bool keepsAll;  // every row of the file in step stays
        const char* told;
    } cases[] = {
        {"ahead by a block", [&](const std::string& f) { return f + block + row + row; }, true,
         "obsahoval 2 stavových řádků záznamů, které v souboru archivu nejsou"},
        {"ahead by a marker alone", [&](const std::string& f) { return f + block; }, true, nullptr},
        {"behind", [&](const std::string& f) { return f.substr(0, f.rfind('\n', f.size() - 2) + 1); }, false,
         "neobsahoval stavové řádky 1 záznamů souboru archivu"},
        {"in step", [&](const std::string& f) { return f; }, true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string inStep = test::ReadFile(check);
        const std::string damaged = c.damage(inStep);
        desk.dir.Write("heat.eck.csv", damaged);
        desk.prompter.messages.clear();
        plc.sim->AdvanceClock(kPeriod);
        ASSERT_TRUE(desk.Run().completed) << c.what << ": " << LastMessage(desk.prompter);
        EXPECT_EQ(StatusRows(check), DataRows(desk.csv).size()) << c.what;
        if (c.told)
            EXPECT_TRUE(Told(desk.prompter, c.told)) << c.what << ": " << desk.prompter.MessageTexts().front();
        else
            EXPECT_EQ(desk.prompter.MessageTexts(),
                      std::vector<std::string>{"Vyčítání archivu ukončeno, nové záznamy uloženy."})
                << c.what;
        const std::string kept = c.keepsAll ? inStep : damaged;
        const std::string now = test::ReadFile(check);
        EXPECT_EQ(now.substr(0, kept.size()), kept) << c.what << ": the rows of stored records stay";
        EXPECT_EQ(now[kept.size()], '[') << c.what << ": the new block follows at once";
    }
    EXPECT_NE(test::ReadFile(check).find("\n?;?;?;?;?;?;?;?\n"), std::string::npos) << "the row filled in";
}

// One read-out per file and per PLC: a second run while another holds the file or the PLC stops
// before it connects and touches nothing; the first is not disturbed; a lock of a process that
// died is no lock; with a wait, the second run goes on once the first has ended.
TEST(ReadoutE2e, OneReadOutPerFileAndPlcAtATime) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    const std::string before = test::ReadFile(desk.csv);

    // A second run while the first reads the archive.
    Desk second(plc.sim->Port());
    second.cfg = desk.cfg;
    bool tried = false;
    desk.prompter.onProgressStart = [&](CDlgProgressParam&) {
        if (tried) return;
        tried = true;
        EXPECT_FALSE(second.Run().started);
        EXPECT_TRUE(Told(second.prompter, "právě pracuje jiný program")) << LastMessage(second.prompter);
    };
    ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_TRUE(tried);
    EXPECT_EQ(DataRows(desk.csv).size(), 3u);
    desk.prompter.onProgressStart = nullptr;

    // The file held by another run (of another control file, on another PLC).
    CFileLock held;
    std::string error;
    ASSERT_EQ(held.TryLock(CheckPath(desk.csv), error), CFileLock::Result::Held) << error;
    plc.sim->AdvanceClock(kPeriod);
    const std::string saved = test::ReadFile(desk.csv);
    desk.prompter.messages.clear();
    EXPECT_FALSE(desk.Run().started);
    EXPECT_EQ(LastMessage(desk.prompter), "Soubor '" + desk.csv.string() +
                                               "' právě zpracovává jiné vyčtení archivu (jiný program nebo jiné "
                                               "okno).\n\nNic nebylo změněno; zkuste to znovu, až skončí.");
    EXPECT_EQ(test::ReadFile(desk.csv), saved);
    EXPECT_EQ(plc.sim->ReadArchiveHeader(0).control & 1, 0);

    // Waiting: the other run ends after 300 ms.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.Release();
    });
    desk.setup = [](CAppState& app) { app.lockWaitSeconds = 5; };
    const auto start = std::chrono::steady_clock::now();
    const bool completed = desk.Run().completed;
    release.join();
    EXPECT_TRUE(completed) << LastMessage(desk.prompter);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    desk.setup = nullptr;

    // A process that held the file and was killed left no lock behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        CFileLock mine;
        std::string e;
        const bool ok = mine.TryLock(CheckPath(desk.csv), e) == CFileLock::Result::Held;
        (void)!write(ready[1], ok ? "1" : "0", 1);
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, '1');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    plc.sim->AdvanceClock(kPeriod);
    EXPECT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
    EXPECT_EQ(DataRows(desk.csv).size(), 5u);
}

// A check file that is no plain file (a pipe, a folder) is neither read nor written: the read-out
// says so, goes on without it and saves the records.
TEST(ReadoutE2e, ACheckFileThatIsNoPlainFileIsLeftAlone) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    for (const bool pipe : {true, false}) {
        Desk desk(plc.sim->Port());
        if (pipe) ASSERT_EQ(mkfifo(CheckPath(desk.csv).c_str(), 0600), 0);
        else fs::create_directories(CheckPath(desk.csv) / "keep");
        ASSERT_TRUE(desk.Run().completed) << LastMessage(desk.prompter);
        EXPECT_EQ(DataRows(desk.csv).size(), 3u);
        EXPECT_TRUE(Told(desk.prompter, "'" + CheckPath(desk.csv).string() + "': ")) << pipe;
    }
}

// A spreadsheet that saved the times without seconds: the last row's record (written at 20 s
// past the minute) is not appended again, and the next one is.
TEST(ReadoutE2e, ALastRowWithoutSecondsIsNotAppendedAgain) {
    Plc plc;
    plc.sim->AdvanceClock(2 * kPeriod);
    Desk desk(plc.sim->Port());
    ASSERT_TRUE(desk.Run().completed);
    std::string saved;
    for (std::string line : Lines(test::ReadFile(desk.csv))) {
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) line.erase(line.find(":20;"), 3);
        saved += line + "\n";
    }
    ASSERT_NE(saved.find(";22:43;"), std::string::npos);
    desk.dir.Write("heat.csv", saved);
    plc.sim->AdvanceClock(kPeriod);
    const ReadoutRunResult r = desk.Run();
    ASSERT_TRUE(r.completed) << LastMessage(desk.prompter);
    ASSERT_EQ(r.jobs[0].appended, 1u);
    const auto rows = DataRows(desk.csv);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].substr(0, 3), "03;");
}
