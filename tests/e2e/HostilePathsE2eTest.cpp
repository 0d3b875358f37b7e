// quillon-cli readout and changes given paths that must not be written: control characters,
// archives sharing a file, change records aimed at things that are not plain files or at an
// archive's own files; and read-outs after the PLC's archive IDs start again.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <fmt/format.h>

#include "sim/PlcSim.h"
#include "testsupport/CliRun.h"
#include "testsupport/TempDir.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kT0 = 1700000000;
const char* const kHeatCsv = ";Seriove c.:;;\n;Format:;;0x4|4|0.001\nid;datum;cas;\n";

// A simulated PLC whose first archive holds three records of the heat meter's volume.
struct HeatPlc {
    plcsim::PlcSim sim{plcsim::FamilyConfig("ordinary")};
    HeatPlc() {
        sim.Start();
        sim.SetClock(kT0 - 1);
        plcsim::ArchiveSettings s;
        plcsim::ArchiveSetup heat;
        heat.time0 = kT0;
        heat.rptPar = (1u << 30) + 900;
        heat.numRecs = 50;
        heat.orderNumbers = {2};
        s.archives = {heat};
        EXPECT_EQ(sim.ConfigureArchives(s), 2);
        sim.AdvanceClock(2 * 900 + 1);
    }
    std::string Tcp() const { return "127.0.0.1:" + std::to_string(sim.Port()); }
};

struct Desk {
    TempDir dir;
    ScopedDataHome home;
    Desk() {
        fs::create_directories(home.DataFolder());
        std::ofstream(home.DataFolder() / "ArchSettings.xml")
            << "<?xml version=\"1.0\"?><ArchVRX12><CsvDelim>;</CsvDelim><CsvDecPoint>.</CsvDecPoint></ArchVRX12>";
    }
    fs::path Cfg(const std::string& tcp, const std::string& archives) const {
        return dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n{}", tcp, archives));
    }
};

}  // namespace

// Refused before the PLC is asked anything, with the control file's lines named; no file touched.
TEST(HostilePathsE2e, ControlCharactersAndSharedFilesAreRefusedBeforeConnecting) {
    Desk desk;
    HeatPlc plc;
    const fs::path x = desk.dir.Write("x.csv", kHeatCsv);
    const fs::path xb = desk.dir.Write("x.bak.csv", kHeatCsv);
    struct Case {
        std::string archives, message;
    } cases[] = {
        {"1=\"" + (desk.dir / "x").string() + std::string(1, '\0') + ".old.csv\"\n",
         "řádek 3, archiv 1: cesta k souboru archivu obsahuje řídící znak (kód 0)."},
        {"1=\"" + x.string() + "\"\n2=\"" + xb.string() + "\"\n",
         "řádek 3, archiv 1 a řádek 4, archiv 2: archivy používají tentýž soubor"},
        {"1=\"" + x.string() + "\"\n2=\"" + (desk.dir / "." / "x.csv").string() + "\"\n",
         "řádek 3, archiv 1 a řádek 4, archiv 2: archivy používají tentýž soubor"},
    };
    for (const Case& c : cases) {
        const std::uint64_t frames = plc.sim.FramesServed();
        CliResult r = RunCliCaptured({"readout", desk.Cfg(plc.Tcp(), c.archives).string()});
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(plc.sim.FramesServed(), frames) << "the PLC was not asked";
        EXPECT_EQ(ReadFile(x), kHeatCsv);
        EXPECT_EQ(ReadFile(xb), kHeatCsv);
        EXPECT_EQ(std::distance(fs::directory_iterator(desk.dir.Path()), fs::directory_iterator()), 3);
    }
}
