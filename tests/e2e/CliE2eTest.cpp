// quillon-cli as a new user meets it, run in-process against the simulated PLC on 127.0.0.1.

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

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

        plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
        sim.Start();
        sim.SetClock(1767225600 - 1);
        const std::string tcp = "127.0.0.1:" + std::to_string(sim.Port());
        r = RunCliCaptured({"upload", (desk.dir / "s.arcm").string(), "--tcp", tcp});
        ASSERT_EQ(r.rc, 0) << r.err;
        sim.AdvanceClock(3 * 900 + 1);
        const fs::path cfg = desk.dir.Write(
            "r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n", tcp, csv.string()));
        r = RunCliCaptured({"readout", cfg.string()});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out, "archiv 1: +4 záznamů -> " + csv.string() + "\n");
        const std::string after = ReadFile(csv);
        const auto line1 = bytes.find('\n') + 1;
        EXPECT_EQ(after.substr(0, line1), bytes.substr(0, line1)) << "the header is copied byte for byte";
        EXPECT_FALSE(IsValidUtf8(after));
        EXPECT_EQ(Lines(csv).size(), 8u + 4);
        sim.AdvanceClock(900);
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
