// quillon-cli as a new user meets it, run in-process against the simulated PLC on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "readout/ArchiveCsv.h"
#include "sim/PlcSim.h"
#include "support/AnsiCodePage.h"
#include "testsupport/CliRun.h"
#include "testsupport/TempDir.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

const fs::path kExampleMeters = fs::path(QUILLON_SOURCE_DIR) / "examples" / "meters.mmbc";

// A data folder whose CSV settings do not depend on the machine's locale.
struct Desk {
    TempDir dir;
    ScopedDataHome home;
    explicit Desk(const std::string& delimiter = ";", const std::string& decimal = ".") {
        fs::create_directories(home.DataFolder());
        std::ofstream(home.DataFolder() / "ArchSettings.xml")
            << "<?xml version=\"1.0\"?><ArchVRX12><CsvDelim>" << delimiter << "</CsvDelim><CsvDecPoint>" << decimal
            << "</CsvDecPoint></ArchVRX12>";
    }
    CliResult AddArchive(const fs::path& meters, const std::string& values, const fs::path& csv) {
        return RunCliCaptured({"add-archive", (dir / "s.arcm").string(), "--meters", meters.string(), "--values", values,
                               "--records", "100", "--period", "900", "--start", "2026-01-01 00:00:00", "--csv",
                               csv.string()});
    }
};

// A simulated PLC with the desk's settings uploaded and three periods of records in its first
// archive, and a control file that reads that archive into `csv`.
struct RecordingPlc {
    RecordingPlc(const Desk& desk, const fs::path& csv) : sim(plcsim::FamilyConfig("ordinary")) {
        sim.Start();
        sim.SetClock(1767225600 - 1);
        tcp = "127.0.0.1:" + std::to_string(sim.Port());
        const CliResult r = RunCliCaptured({"upload", (desk.dir / "s.arcm").string(), "--tcp", tcp});
        uploaded = r.rc == 0;
        EXPECT_TRUE(uploaded) << r.err;
        sim.AdvanceClock(3 * 900 + 1);
        cfg = desk.dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n", tcp, csv.string()));
    }
    plcsim::PlcSim sim;
    std::string tcp;
    fs::path cfg;
    bool uploaded = false;
};

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// --values takes the VID numbers of the settings file. A continuation item in use under a
// channel item that is not has a VID but cannot be chosen; the numbers after it are unchanged.
TEST(CliE2e, AddArchiveValuesAreTheVidNumbers) {
    Desk desk;
    const fs::path meters = desk.dir.Write("m.mmbc", R"(<?xml version="1.0"?>
<DRUV_MeterConfig_v1>
  <Meter Address="1" Label="Teplo" Update="60" DataTout="30" Channels="2">
    <Descr>00000104-00000000-00000000</Descr>
    <DataItem Channel="0" Descr="00000004" InUse="0" UnitText="" UnitMul="1">Energie</DataItem>
    <DataItem Channel="0" Descr="00000004" InUse="1" UnitText="" UnitMul="1">Energie +4B</DataItem>
    <DataItem Channel="1" Descr="00000004" InUse="1" UnitText="" UnitMul="1">Objem @Unit(0.001)=m3</DataItem>
    <DataItem Channel="1" Descr="00000005" InUse="1" UnitText="" UnitMul="1">Výkon @Unit(1)=W</DataItem>
  </Meter>
</DRUV_MeterConfig_v1>
)");
    CliResult r = desk.AddArchive(meters, "2", desk.dir / "a.csv");
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string arcm = ReadFile(desk.dir / "s.arcm");
    EXPECT_NE(arcm.find(R"(InUse="1" VID="2" UnitText="W")"), std::string::npos) << arcm;
    EXPECT_NE(arcm.find(R"(InUse="0" VID="1" UnitText="m3")"), std::string::npos) << arcm;

    // VID 0 exists, but its channel item is not in use: it cannot be chosen.
    r = desk.AddArchive(meters, "0", desk.dir / "b.csv");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Hodnota 0 není v předpisu vyčítání k dispozici."), std::string::npos) << r.err;

    r = RunCliCaptured({"add-archive", "--help"});
    EXPECT_NE(r.out.find("VID"), std::string::npos) << r.out;
}

// add-archive runs unattended: every option is checked before anything is done, and a value out of
// range is a usage error with its range (it used to repeat the refusal for ever).
TEST(CliE2e, AddArchiveRefusesOptionsOutOfRangeAtOnce) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--records", "0"}, "1..65535"},
        {{"--records", "65536"}, "1..65535"},
        {{"--period", "59"}, "60.."},
        {{"--period", "0"}, "60.."},
        {{"--months", "73"}, "1..72"},
        {{"--weeks", "313"}, "1..312"},
        {{"--burst", "32x600"}, "1..31"},
        {{"--burst", "3x59"}, "60.."},
        {{"--burst", "3x600x"}, "COUNTxSECONDS"},
        {{"--start", "2026-02-31 00:00:00"}, "--start"},
        {{"--start", "2026-01-01 25:61:00"}, "--start"},
        {{"--start", "1990-01-01 00:00:00"}, "--start"},
        {{"--start", "2100-01-01 00:00:00"}, "--start"},
        {{"--start", "1990-01-01"}, "--start"},
        {{"--start", "2026-01-01 00:00:00 x"}, "--start"},
    };
    for (const auto& [change, expected] : cases) {
        Desk desk;
        std::vector<std::string> args = {"add-archive", (desk.dir / "s.arcm").string(), "--meters", kExampleMeters.string(),
                                         "--records", "100", "--start", "2026-01-01 00:00:00",
                                         "--csv", (desk.dir / "a.csv").string()};
        const bool timing = change[0] == "--months" || change[0] == "--weeks" || change[0] == "--period";
        if (!timing) args.insert(args.end(), {"--period", "900"});
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i] == change[0]) args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        args.insert(args.end(), change.begin(), change.end());
        const CliResult r = RunCliCaptured(args);
        const std::string name = change[0] + " " + change[1];
        EXPECT_EQ(r.rc, 2) << name << ": " << r.err;
        EXPECT_NE(r.err.find(expected), std::string::npos) << name << ": " << r.err;
        EXPECT_LT(r.err.size(), 400u) << name;
        EXPECT_FALSE(fs::exists(desk.dir / "s.arcm")) << name;
    }
    Desk desk;  // the last day of a leap February is a date
    const CliResult leap = RunCliCaptured({"add-archive", (desk.dir / "s.arcm").string(), "--meters",
                                           kExampleMeters.string(), "--records", "100", "--period", "900", "--start",
                                           "2028-02-29 23:59:59", "--csv", (desk.dir / "a.csv").string()});
    EXPECT_EQ(leap.rc, 0) << leap.err;
}

// New CSV files are in Windows-1250, as a Czech spreadsheet opens them; a read-out appends to them
// (and to older UTF-8 files) in the file's own encoding.
TEST(CliE2e, NewCsvFilesAreWindows1250AndReadBack) {
    for (const char* delimiter : {";", "\\u00A7"}) {  // ";" and "§"
        Desk desk(delimiter);
        const fs::path csv = desk.dir / "a.csv";
        CliResult r = desk.AddArchive(kExampleMeters, "all", csv);
        ASSERT_EQ(r.rc, 0) << r.err;
        const std::string bytes = ReadFile(csv);
        EXPECT_FALSE(IsValidUtf8(bytes)) << delimiter;
        EXPECT_NE(Cp1250ToUtf8(bytes).find("Elektřina"), std::string::npos) << delimiter;

        RecordingPlc plc(desk, csv);
        ASSERT_TRUE(plc.uploaded);
        const fs::path& cfg = plc.cfg;
        r = RunCliCaptured({"readout", cfg.string()});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, "archiv 1: +4 záznamů -> " + csv.string() + "\n");
        const std::string after = ReadFile(csv);
        const auto line1 = bytes.find('\n') + 1;
        EXPECT_EQ(after.substr(0, line1), bytes.substr(0, line1)) << "the header is copied byte for byte";
        EXPECT_FALSE(IsValidUtf8(after));
        EXPECT_EQ(Lines(csv).size(), 8u + 4);
        plc.sim.AdvanceClock(900);
        r = RunCliCaptured({"readout", cfg.string()});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(Lines(csv).size(), 8u + 5);
    }
}

TEST(CliE2e, UsageErrorsAndFailedConnectionsSayWhatWasBeingDone) {
    ScopedDataHome home;
    CliResult r = RunCliCaptured({});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("quillon-cli"), std::string::npos) << r.err;

    r = RunCliCaptured({"mem", "read", "0x30000000", "4", "--tcp", "127.0.0.1:1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.rfind("spojení s 127.0.0.1:1 se nezdařilo: ", 0), 0u) << r.err;

    TempDir dir;
    const fs::path cfg = dir.Write("r.cfg", "[TZ8-MBUS]\n-connection TCP 127.0.0.1:1 0\n1=\"a.csv\"\n");
    r = RunCliCaptured({"readout", cfg.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("spojení s 127.0.0.1:1 se nezdařilo: "), std::string::npos) << r.err;
    // --dde takes the place of the file's connection (and needs Windows); a control file itself
    // never names DDE.
    r = RunCliCaptured({"readout", cfg.string(), "--dde", "vudozu"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Spojení přes DDE server lze použít jen ve Windows"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("127.0.0.1:1"), std::string::npos) << r.err;
    const fs::path dde = dir.Write("d.cfg", "[TZ8-MBUS]\n-connection DDE vudozu\n1=\"a.csv\"\n");
    r = RunCliCaptured({"readout", dde.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("chyba v parametru spojení."), std::string::npos) << r.err;
}

// The control file names the PLC by an IPv4 address: a text with any other host would not read
// back, so cfg-text refuses such a host and prints nothing.
TEST(CliE2e, CfgTextRefusesAHostTheControlFileCannotName) {
    ScopedDataHome home;
    for (const char* host : {"[::1]:10001", "::1:10001", "plc.example:10001", "1.2.3:10001"}) {
        CliResult r = RunCliCaptured({"cfg-text", "--tcp", host});
        EXPECT_EQ(r.rc, 2) << host;
        EXPECT_EQ(r.out, "") << host;
        EXPECT_NE(r.err.find("IPv4"), std::string::npos) << host << ": " << r.err;
    }
    CliResult r = RunCliCaptured({"cfg-text", "--tcp", "192.168.1.10:10001"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("-connection TCP 192.168.1.10:10001 0 ;"), std::string::npos) << r.out;
}

namespace {

constexpr std::uint32_t kT0 = 1700000000;  // 14.11.2023 22:13:20

// A simulated PLC with two running archives of 15-minute records: archive 1 the heat meter's
// volume, archive 2 the electricity meter's two tariffs.
struct TwoArchivePlc {
    plcsim::PlcSim sim{plcsim::FamilyConfig("ordinary")};
    TwoArchivePlc() {
        sim.Start();
        sim.SetClock(kT0 - 1);
        plcsim::ArchiveSettings s;
        plcsim::ArchiveSetup heat, electricity;
        heat.time0 = electricity.time0 = kT0;
        heat.rptPar = electricity.rptPar = (1u << 30) + 900;
        heat.numRecs = electricity.numRecs = 50;
        heat.orderNumbers = {2};
        electricity.orderNumbers = {8, 9};
        s.archives = {heat, electricity};
        EXPECT_EQ(sim.ConfigureArchives(s), 2);
        sim.AdvanceClock(2 * 900 + 1);  // three records in each
    }
    std::string Tcp() const { return "127.0.0.1:" + std::to_string(sim.Port()); }
};

const char* const kHeatCsv = ";Seriove c.:;;\n;Format:;;0x4|4|0.001\nid;datum;cas;\n";
const char* const kElectricityCsv = ";Seriove c.:;;;\n;Format:;;0x4|4|0.01;0x4|4|0.01\nid;datum;cas;;\n";

// One archive of `records` records of the heat meter's volume.
std::string ArchiveSettingsFile(unsigned records) {
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>
<VRX_Archives NumItems="1" />
<ArchItem TypeID="1" TypeName="DRUV_v2" NumRecs="{}" NetParam="2" Time0="1767225600" RptPar="1073742724" RptSampPar="0" File="meters.mmbc">
	<Meter Label="Teplo" Address="1" Update="60" DataTout="30" Channels="1">
		<Descr>00000104-00000000-00000000</Descr>
		<DataItem Descr="00000004" Channel="0" InUse="1" VID="0" UnitText="m3" UnitMul="0.001">Objem</DataItem>
	</Meter>
</ArchItem>
)",
                       records);
}

}  // namespace

// --archive N reads archive N of the control file and no other.
TEST(CliE2e, ReadoutArchiveReadsOnlyTheArchiveNamed) {
    for (const char* archive : {"1", "2"}) {
        Desk desk;
        TwoArchivePlc plc;
        const fs::path heat = desk.dir.Write("heat.csv", kHeatCsv);
        const fs::path el = desk.dir.Write("el.csv", kElectricityCsv);
        const fs::path cfg = desk.dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n2=\"{}\"\n",
                                                                 plc.Tcp(), heat.string(), el.string()));
        CliResult r = RunCliCaptured({"readout", cfg.string(), "--archive", archive});
        ASSERT_EQ(r.rc, 0) << r.err;
        const bool first = std::string(archive) == "1";
        EXPECT_EQ(r.out, fmt::format("archiv {}: +3 záznamů -> {}\n", archive, (first ? heat : el).string()));
        EXPECT_EQ(ReadFile(first ? el : heat), first ? kElectricityCsv : kHeatCsv) << "archive " << archive;
        // The serial numbers of the meters are filled in on the way.
        EXPECT_EQ(ReadFile(first ? heat : el),
                  first ? ";Seriove c.:;;12345678\n;Format:;;0x4|4|0.001\nid;datum;cas;\n"
                          "00;14.11.2023;22:13:20;1992.945\n01;14.11.2023;22:28:20;1992.955\n"
                          "02;14.11.2023;22:43:20;1992.964\n"
                        : ";Seriove c.:;;34567890;34567890\n;Format:;;0x4|4|0.01;0x4|4|0.01\nid;datum;cas;;\n"
                          "00;14.11.2023;22:13:20;26556.99;9156.24\n01;14.11.2023;22:28:20;26556.99;9156.28\n"
                          "02;14.11.2023;22:43:20;26556.99;9156.33\n");
    }
}

// --retries N repeats a failed archive up to N times; without it the failure ends the command.
TEST(CliE2e, ReadoutRetriesRepeatAFailedArchive) {
    struct Case {
        std::vector<std::string> retries;
        int rc;
        const char* out;
    } cases[] = {
        {{}, 1, "archiv 1: chyba -> "},
        {{"--retries", "0"}, 1, "archiv 1: chyba -> "},
        {{"--retries", "1"}, 0, "archiv 1: +3 záznamů -> "},
    };
    for (const Case& c : cases) {
        Desk desk;
        TwoArchivePlc plc;
        const fs::path heat = desk.dir.Write("heat.csv", kHeatCsv);
        const fs::path cfg =
            desk.dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n", plc.Tcp(), heat.string()));
        plc.sim.AddFault("error:0x59@12");  // one read of the archive is answered with an error
        std::vector<std::string> args = {"readout", cfg.string()};
        args.insert(args.end(), c.retries.begin(), c.retries.end());
        CliResult r = RunCliCaptured(args);
        EXPECT_EQ(r.rc, c.rc) << r.err;
        EXPECT_EQ(r.out, c.out + heat.string() + "\n") << r.err;
        EXPECT_EQ(Lines(heat).size(), c.rc == 0 ? 6u : 3u);
    }
}

// Archives already running are replaced only with --yes; memory that another program uses is
// never written.
TEST(CliE2e, UploadReplacesRunningArchivesOnlyWhenTold) {
    Desk desk;
    TwoArchivePlc plc;
    const fs::path settings = desk.dir.Write("s.arcm", ArchiveSettingsFile(30));
    CliResult r = RunCliCaptured({"upload", settings.string(), "--tcp", plc.Tcp()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Zdá se, že v programu již probíhá obsluha archivů, má se pokračovat ?"), std::string::npos)
        << r.err;
    EXPECT_EQ(plc.sim.ReadArchiveHeader(0).capacity, 50u);
    EXPECT_EQ(plc.sim.ReadArchiveHeader(1).capacity, 50u);

    r = RunCliCaptured({"upload", settings.string(), "--tcp", plc.Tcp(), "--yes"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "nastavení nahráno: " + settings.string() + "\n");
    EXPECT_EQ(plc.sim.ReadArchiveHeader(0).capacity, 30u);
    EXPECT_EQ(plc.sim.Read(plc.sim.ArchiveLayout().refAddr + 15, 1)[0], 1) << "one archive now";
}

TEST(CliE2e, UploadRefusesMemoryThatAnotherProgramUses) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> ref;  // bytes 1..16 of the reference block: signature .. libState
    } cases[] = {
        {"no signature, archives", {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}},
        {"no signature, a state", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}},
        {"a signature, starting", {20, 0, 20, 0, 0, 1, 0, 0, 0, 0x10, 0, 0, 1, 0, 0, 1}},
        {"a signature, running", {20, 0, 20, 0, 0, 1, 0, 0, 0, 0x10, 0, 0, 1, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        Desk desk;
        plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
        sim.Start();
        const std::uint32_t ref = sim.ArchiveLayout().refAddr;
        sim.Write(ref + 1, c.ref);
        const auto before = sim.Read(ref, 62);
        const fs::path settings = desk.dir.Write("s.arcm", ArchiveSettingsFile(30));
        CliResult r = RunCliCaptured(
            {"upload", settings.string(), "--tcp", "127.0.0.1:" + std::to_string(sim.Port()), "--yes"});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find("Program automatu nepoužívá správnou archivační knihovnu ?"), std::string::npos)
            << c.name << ": " << r.err;
        EXPECT_EQ(sim.Read(ref, 62), before) << c.name << ": nothing was written";
    }
}

namespace {

// Settings of `count` archives of one value and one record each.
std::string ManyArchives(unsigned count) {
    std::string text = fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VRX_Archives NumItems=\"{}\" />\n", count);
    const std::string item = ArchiveSettingsFile(1);
    const std::string body = item.substr(item.find("<ArchItem"));
    for (unsigned i = 0; i < count; ++i) text += body;
    return text;
}

}  // namespace

// The library holds at most 128 archives: more are refused before the first write (the running
// archives stay), and add-archive does not make a file with a 129th. The room check counts the
// meter descriptors the library keeps in each archive's block while it runs: 110 archives fit the
// settings area as uploaded, but not as the library keeps them.
TEST(CliE2e, MoreThan128ArchivesAreRefusedBeforeAnythingIsWritten) {
    const char* const room = "Konfigurační data svou délkou přesahují vyhrazenou pamět programem v automatu.";
    for (unsigned count : {110u, 129u, 150u}) {
        Desk desk;
        TwoArchivePlc plc;
        const std::uint32_t ref = plc.sim.ArchiveLayout().refAddr, settingsAddr = plc.sim.ArchiveLayout().cfgWriteAddr;
        const auto before = plc.sim.Read(ref, 62), settingsBefore = plc.sim.Read(settingsAddr, 256);
        const fs::path settings = desk.dir.Write("s.arcm", ManyArchives(count));
        CliResult r = RunCliCaptured({"upload", settings.string(), "--tcp", plc.Tcp(), "--yes"});
        EXPECT_EQ(r.rc, 1) << count;
        const std::string message =
            count > 128 ? fmt::format("Soubor obsahuje {} archivů, knihovna v automatu jich přijme nejvýše 128.", count)
                        : room;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(plc.sim.Read(ref, 62), before) << count;
        EXPECT_EQ(plc.sim.Read(settingsAddr, 256), settingsBefore) << count;
        EXPECT_EQ(plc.sim.ReadArchiveHeader(1).capacity, 50u) << count;
    }
    Desk desk;
    const fs::path settings = desk.dir.Write("s.arcm", ManyArchives(128));
    const std::string full = ReadFile(settings);
    CliResult r = desk.AddArchive(kExampleMeters, "all", desk.dir / "a129.csv");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Soubor nastavení již obsahuje 128 archivů, knihovna v automatu jich přijme nejvýše 128."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(settings), full);
    EXPECT_FALSE(fs::exists(desk.dir / "a129.csv"));
}

// The library's own word decides an upload: settings it refuses (here for room the reference block
// promised but the library does not have) are a failed upload with its code, never "done".
TEST(CliE2e, AnUploadTheLibraryRefusesFailsWithItsCode) {
    Desk desk;
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    const std::uint32_t ref = sim.ArchiveLayout().refAddr;
    sim.Write(ref + 11, {0xFF, 0xFF, 0xFF, 0x00});      // archSize
    sim.Write(0x24000158, {0xFF, 0xFF, 0xFF, 0x7F});    // the memory limit word
    const fs::path settings = desk.dir.Write("s.arcm", ArchiveSettingsFile(65535));
    CliResult r = RunCliCaptured({"upload", settings.string(), "--tcp", "127.0.0.1:" + std::to_string(sim.Port())});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("knihovna v automatu nastavení nepřijala a reportuje chybový kód '248'"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("dokončen"), std::string::npos) << r.err;
}

// An upload cut off at any frame leaves a PLC that the next upload sets going again (the CLI
// repeats a cut-off upload without --yes: nothing runs that it could spoil) and that reads out.
TEST(CliE2e, AnUploadCutOffAtAnyFrameIsRepeatedAndTheArchivesRecordAgain) {
    Desk desk;
    const fs::path csv = desk.dir / "heat.csv";
    ASSERT_EQ(desk.AddArchive(kExampleMeters, "all", csv).rc, 0);
    const std::string emptyCsv = ReadFile(csv);
    const std::size_t headerRows = Lines(csv).size();
    RecordingPlc plc(desk, csv);
    ASSERT_TRUE(plc.uploaded);
    const std::string arcm = (desk.dir / "s.arcm").string();
    const auto before = plc.sim.FramesServed();
    ASSERT_EQ(RunCliCaptured({"upload", arcm, "--tcp", plc.tcp, "--yes"}).rc, 0);
    const std::uint64_t frames = plc.sim.FramesServed() - before;
    ASSERT_GE(frames, 10u);
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        plc.sim.AddFault(fmt::format("close@{}", frame));
        EXPECT_EQ(RunCliCaptured({"upload", arcm, "--tcp", plc.tcp, "--yes"}).rc, 1) << frame;
        plc.sim.ClearFaults();
        const bool running = plc.sim.Read(plc.sim.ArchiveLayout().refAddr, 1)[0] != 17;
        CliResult again = RunCliCaptured(running ? std::vector<std::string>{"upload", arcm, "--tcp", plc.tcp, "--yes"}
                                                 : std::vector<std::string>{"upload", arcm, "--tcp", plc.tcp});
        ASSERT_EQ(again.rc, 0) << frame << ": " << again.err;
        plc.sim.AdvanceClock(900);
        std::ofstream(csv, std::ios::binary | std::ios::trunc) << emptyCsv;  // the IDs start again
        CliResult read = RunCliCaptured({"readout", plc.cfg.string()});
        ASSERT_EQ(read.rc, 0) << frame << ": " << read.err;
        EXPECT_GT(Lines(csv).size(), headerRows) << frame;
    }
}

namespace {

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string_view> views;
    SplitCsvRow(row, ";", views);
    std::vector<std::string> cells;
    for (auto v : views) cells.push_back(UnquoteCsvCell(v));
    return cells;
}

// "14.11.2023" and "22:13:20" (or "14.11.2023 22:13") as ISO 8601.
std::string IsoOf(const std::string& date, const std::string& time) {
    return date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2) + "T" + time;
}

// Every value a line holds for a CSV cell: null for a cell not presented, an ISO string for a
// date-time cell, else the cell's number with a decimal point.
void ExpectValueIsCell(const nlohmann::json& value, const std::string& cell, const std::string& where) {
    if (cell == "??" || cell.empty()) {
        EXPECT_TRUE(value.is_null()) << where << ": " << value;
    } else if (cell.size() == 16 && cell[2] == '.' && cell[10] == ' ') {
        EXPECT_EQ(value, IsoOf(cell.substr(0, 10), cell.substr(11))) << where;
    } else {
        std::string number = cell;
        std::replace(number.begin(), number.end(), ',', '.');
        EXPECT_TRUE(value.is_number()) << where << ": " << value;
        EXPECT_EQ(value.dump(), number) << where;
    }
}

}  // namespace

// readout --json prints one line for each row appended, with the same ID, time and values (a decimal
// comma in the CSV is a decimal point in JSON), and nothing else on stdout; the next read-out prints
// only the rows it appends.
TEST(CliE2e, ReadoutJsonLinesAreTheRowsAppended) {
    Desk desk(";", ",");
    const fs::path csv = desk.dir / "a.csv";
    CliResult r = desk.AddArchive(kExampleMeters, "all", csv);
    ASSERT_EQ(r.rc, 0) << r.err;
    RecordingPlc plc(desk, csv);
    ASSERT_TRUE(plc.uploaded);
    const fs::path& cfg = plc.cfg;

    std::size_t seen = 0;  // data rows already compared
    bool sawComma = false;
    for (unsigned run : {4u, 2u}) {
        r = RunCliCaptured({"readout", cfg.string(), "--json"});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.err.find(fmt::format("archiv 1: +{} záznamů -> {}\n", run, csv.string())), std::string::npos)
            << r.err;
        const std::vector<std::string> rows = TextLines(Cp1250ToUtf8(ReadFile(csv)));
        const std::vector<std::string> lines = TextLines(r.out);
        ASSERT_EQ(rows.size(), 8 + seen + run);
        ASSERT_EQ(lines.size(), run) << r.out;
        const auto description = Cells(rows[0]), unit = Cells(rows[1]), address = Cells(rows[2]),
                   serial = Cells(rows[3]);
        for (unsigned k = 0; k < run; ++k) {
            const std::vector<std::string> cells = Cells(rows[8 + seen + k]);
            const nlohmann::json j = nlohmann::json::parse(lines[k]);
            EXPECT_EQ(j.at("archive"), 1);
            EXPECT_EQ(j.at("csv"), csv.string());
            EXPECT_EQ(j.at("id"), std::stoi(cells[0]));
            EXPECT_EQ(j.at("time"), IsoOf(cells[1], cells[2]));
            ASSERT_EQ(j.at("values").size(), cells.size() - 3);
            for (std::size_t i = 0; i < j.at("values").size(); ++i) {
                const nlohmann::json& v = j.at("values")[i];
                const std::string where = fmt::format("row {}, column {}", seen + k, i + 1);
                EXPECT_EQ(v.at("column"), i + 1) << where;
                EXPECT_EQ(v.at("description"), description[3 + i]) << where;
                EXPECT_EQ(v.at("unit"), unit[3 + i]) << where;
                EXPECT_EQ(v.at("meter_address"), std::stoi(address[3 + i])) << where;
                EXPECT_EQ(v.at("meter_serial"), std::stoul(serial[3 + i])) << where;
                ExpectValueIsCell(v.at("value"), cells[3 + i], where);
                sawComma = sawComma || cells[3 + i].find(',') != std::string::npos;
            }
        }
        seen += run;
        plc.sim.AdvanceClock(2 * 900);
    }
    EXPECT_TRUE(sawComma) << "scaled values with a decimal comma were compared";
    EXPECT_EQ(Cells(TextLines(Cp1250ToUtf8(ReadFile(csv)))[0])[3], "Teplo byt 1");

    r = RunCliCaptured({"readout", "--help"});
    EXPECT_NE(r.out.find("the PLC's local time"), std::string::npos) << r.out;
}

// A record is printed only once it is stored: the archive whose swap fails prints nothing, the other
// archive prints its rows; once the swap can happen, the next run prints the first archive's rows.
TEST(CliE2e, ReadoutJsonPrintsNothingForAnArchiveWhoseSwapFails) {
    Desk desk;
    TwoArchivePlc plc;
    const fs::path heat = desk.dir.Write("heat.csv", kHeatCsv);
    const fs::path el = desk.dir.Write("el.csv", kElectricityCsv);
    const fs::path cfg = desk.dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n2=\"{}\"\n",
                                                             plc.Tcp(), heat.string(), el.string()));
    fs::create_directories(BackupPath(heat) / "keep");  // a backup that cannot be replaced
    auto archivesPrinted = [](const std::string& out) {
        std::vector<int> archives;
        for (const std::string& line : TextLines(out)) archives.push_back(nlohmann::json::parse(line).at("archive"));
        return archives;
    };

    // The records that did not reach the file are a failure: the run ends there (exit 1).
    CliResult r = RunCliCaptured({"readout", cfg.string(), "--json"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("nezdařilo se ale přejmenování"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(heat), kHeatCsv);
    EXPECT_EQ(archivesPrinted(r.out), std::vector<int>());

    fs::remove_all(BackupPath(heat));
    r = RunCliCaptured({"readout", cfg.string(), "--json"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(archivesPrinted(r.out), std::vector<int>({1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(nlohmann::json::parse(TextLines(r.out)[2]).at("values")[0].at("value").dump(), "1992.964");
}

// changes --json: one line for each change record the file holds.
TEST(CliE2e, ChangesJsonLinesAreTheRowsWritten) {
    Desk desk;
    TwoArchivePlc plc;
    plc.sim.SetMeterId(0, 1234);
    plc.sim.SetMeterError(2, true, 0x1A);
    const fs::path cfg = desk.dir.Write(
        "r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n", plc.Tcp(), (desk.dir / "a.csv").string()));
    const fs::path out = desk.dir / "changes.csv";
    CliResult r = RunCliCaptured({"changes", cfg.string(), "--out", out.string(), "--json"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("archiv 1: záznamy změn uloženy -> " + out.string()), std::string::npos) << r.err;
    const std::vector<std::string> rows = TextLines(ReadFile(out));
    const std::vector<std::string> lines = TextLines(r.out);
    ASSERT_GE(rows.size(), 3u);
    ASSERT_EQ(lines.size(), rows.size() - 1) << r.out;
    bool sawSerial = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> cells = Cells(rows[k + 1]);
        const nlohmann::json j = nlohmann::json::parse(lines[k]);
        EXPECT_EQ(j.at("csv"), out.string());
        EXPECT_EQ(j.at("time"), IsoOf(cells[0], cells[1]));
        EXPECT_EQ(j.at("meter_address"), std::stoi(cells[2]));
        EXPECT_EQ(j.at("event_text"), cells[3]);
        if (cells[4].empty()) {
            EXPECT_TRUE(j.at("meter_serial").is_null()) << lines[k];
        } else {
            EXPECT_EQ(j.at("meter_serial"), std::stoul(cells[4]));
            sawSerial = sawSerial || j.at("meter_serial") == 1234;
        }
    }
    EXPECT_TRUE(sawSerial) << r.out;
}
