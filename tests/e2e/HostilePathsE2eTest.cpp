// quillon-cli readout and changes given paths that must not be written: control characters,
// archives sharing a file, change records aimed at things that are not plain files or at an
// archive's own files; and read-outs after the PLC's archive IDs start again.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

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
            << "<?xml "
               "version=\"1.0\"?><ArchVRX12><CsvDelim>;</CsvDelim><CsvDecPoint>.</CsvDecPoint></ArchVRX12>";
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

namespace {

// (ID, time text) of each data row.
std::vector<std::pair<std::string, std::string>> Rows(const fs::path& csv) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream in(ReadFile(csv));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        const auto a = line.find(';'), b = line.find(';', a + 1), c = line.find(';', b + 1);
        rows.emplace_back(line.substr(0, a), line.substr(a + 1, c - a - 1));
    }
    return rows;
}

}  // namespace

// Settings uploaded again start the PLC's IDs at 0: the read-outs after it append the new records
// (later by time) without asking, every time. A file whose rows a person put out of order asks,
// which --accept-disorder answers.
TEST(HostilePathsE2e, ReadoutsAfterIdsStartAgainNeedNoAnswer) {
    Desk desk;
    const fs::path csv = desk.dir / "a.csv", arcm = desk.dir / "s.arcm";
    CliResult r = RunCliCaptured({"add-archive", arcm.string(), "--meters",
                                  (fs::path(QUILLON_SOURCE_DIR) / "examples" / "meters.mmbc").string(),
                                  "--values", "2", "--records", "100", "--period", "900", "--start",
                                  "2026-01-01 00:00:00", "--csv", csv.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    plcsim::PlcSim sim(plcsim::FamilyConfig("ordinary"));
    sim.Start();
    sim.SetClock(1767225600 - 1);
    const std::string tcp = "127.0.0.1:" + std::to_string(sim.Port());
    r = RunCliCaptured({"upload", arcm.string(), "--tcp", tcp});
    ASSERT_EQ(r.rc, 0) << r.err;
    sim.AdvanceClock(3 * 900 + 1);
    const fs::path cfg = desk.Cfg(tcp, "1=\"" + csv.string() + "\"\n");
    r = RunCliCaptured({"readout", cfg.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    r = RunCliCaptured({"upload", arcm.string(), "--tcp", tcp, "--yes"});
    ASSERT_EQ(r.rc, 0) << r.err;
    for (int run = 0; run < 3; ++run) {
        sim.AdvanceClock(2 * 900);
        r = RunCliCaptured({"readout", cfg.string()});
        ASSERT_EQ(r.rc, 0) << "run " << run << ": " << r.err;
    }
    auto rows = Rows(csv);
    ASSERT_GT(rows.size(), 6u);
    EXPECT_LT(std::stoi(rows[4].first), std::stoi(rows[3].first)) << "the IDs started again";
    auto times = [&] {
        std::vector<std::uint32_t> t;
        for (const auto& [id, text] : Rows(csv)) {
            unsigned d, mo, y, h, mi, s;
            EXPECT_EQ(std::sscanf(text.c_str(), "%u.%u.%u;%u:%u:%u", &d, &mo, &y, &h, &mi, &s), 6) << text;
            t.push_back(((((y * 13 + mo) * 32 + d) * 24 + h) * 60 + mi) * 60 + s);
        }
        return t;
    };
    const std::vector<std::uint32_t> t = times();
    EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<>()) == t.end()) << "times grow";

    // The first two rows swapped by hand.
    std::string text = ReadFile(csv);
    const auto first = text.find("\n00;") + 1, second = text.find('\n', first) + 1,
               third = text.find('\n', second) + 1;
    text = text.substr(0, first) + text.substr(second, third - second) + text.substr(first, second - first) +
           text.substr(third);
    desk.dir.Write("a.csv", text);
    sim.AdvanceClock(900);
    r = RunCliCaptured({"readout", cfg.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Záznamy v souboru nejsou ve správném pořadí, přesto pokračovat ?"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(csv), text);
    r = RunCliCaptured({"readout", cfg.string(), "--accept-disorder"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Rows(csv).size(), rows.size() + 1);
}

// changes --out writes only a plain or new file that is none of the archives' files, through a
// symlink to its target; an existing file only with --overwrite. Every refusal is exit 1 with the
// reason, and leaves what the path names as it was.
TEST(HostilePathsE2e, ChangesOutTargets) {
    Desk desk;
    HeatPlc plc;
    const fs::path csv = desk.dir.Write("x.csv", kHeatCsv);
    const fs::path cfg = desk.Cfg(plc.Tcp(), "1=\"" + csv.string() + "\"\n");
    const fs::path other = desk.dir.Write("other.csv", "old\n");
    fs::create_symlink(other, desk.dir / "link.csv");
    fs::create_symlink(csv, desk.dir / "link-to-archive.csv");
    ASSERT_EQ(::mkfifo((desk.dir / "fifo").c_str(), 0600), 0);
    const std::string notPlain = "není obyčejný soubor",
                      archives = "je jedním ze souborů archivu (řádek 3, archiv 1";
    const std::string question = "Soubor se zadaným jménem již existuje, ma být přepsán ?";
    struct Case {
        fs::path out;
        std::vector<std::string> extra;
        int rc;
        std::string message;
    } cases[] = {
        {desk.dir.Path(), {}, 1, notPlain},
        {desk.dir / "fifo", {}, 1, notPlain},
        {csv, {"--overwrite"}, 1, archives},
        {desk.dir / "x.bak.csv", {"--overwrite"}, 1, archives},
        {desk.dir / "x.eck.csv", {}, 1, archives},
        {desk.dir / "link-to-archive.csv", {"--overwrite"}, 1, archives},
        {other, {}, 1, question},
        {desk.dir / "missing" / "c.csv", {}, 1, "Opakovat pokus o otevření souboru pro zápis ?"},
        {desk.dir / "link.csv", {"--overwrite"}, 0, question},
        {desk.dir / "new.csv", {}, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"changes", cfg.string(), "--out", c.out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CliResult r = RunCliCaptured(args);
        EXPECT_EQ(r.rc, c.rc) << c.out << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.out << ": " << r.err;
        EXPECT_EQ(ReadFile(csv), kHeatCsv) << c.out;
        EXPECT_FALSE(fs::exists(desk.dir / "x.bak.csv")) << c.out;
    }
    EXPECT_TRUE(fs::is_fifo(desk.dir / "fifo"));
    EXPECT_FALSE(fs::exists(desk.dir / "missing"));
    EXPECT_TRUE(fs::is_symlink(desk.dir / "link.csv")) << "the link stays";
    EXPECT_EQ(ReadFile(other).rfind("Datum;Cas;", 0), 0u) << "its target holds the records";
    EXPECT_EQ(ReadFile(desk.dir / "new.csv"), ReadFile(other));
}

// A control file or an archive CSV that is no plain file (/dev/zero never ends) is refused at
// once, naming it; the archive paused for its read-out is resumed.
TEST(HostilePathsE2e, DevZeroIsRefusedAtOnce) {
    Desk desk;
    HeatPlc plc;
    CliResult r = RunCliCaptured({"readout", "/dev/zero"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("/dev/zero :\n -> není obyčejný soubor"), std::string::npos) << r.err;
    r = RunCliCaptured({"readout", desk.Cfg(plc.Tcp(), "1=\"/dev/zero\"\n").string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("'/dev/zero': není obyčejný soubor"), std::string::npos) << r.err;
    EXPECT_EQ(plc.sim.Read(plc.sim.ArchiveLayout().tableAddr + 55, 1)[0], 0) << "the archive records again";
}

// A file a spreadsheet saved again (cells in quotes, CR LF) gets only the records after its last
// row; one it cannot read without guessing is refused and left as it was.
TEST(HostilePathsE2e, ASpreadsheetSaveGetsOnlyTheNewRecords) {
    Desk desk;
    HeatPlc plc;
    const fs::path csv = desk.dir.Write("x.csv", kHeatCsv);
    const fs::path cfg = desk.Cfg(plc.Tcp(), "1=\"" + csv.string() + "\"\n");
    CliResult r = RunCliCaptured({"readout", cfg.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string saved;
    std::istringstream in(ReadFile(csv));
    for (std::string line; std::getline(in, line);) {
        std::string quoted = "\"";
        for (char ch : line) quoted += ch == ';' ? std::string("\";\"") : std::string(1, ch);
        saved += quoted + "\"\r\n";
    }
    desk.dir.Write("x.csv", saved);
    plc.sim.AdvanceClock(900);
    r = RunCliCaptured({"readout", cfg.string()});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "archiv 1: +1 záznamů -> " + csv.string() + "\n");
    const std::string text = ReadFile(csv);
    std::size_t records = 0;
    for (std::size_t at = 0; (at = text.find("14.11.2023", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, 4u) << text;

    const std::string joined = ReadFile(csv);
    std::string broken = joined;
    broken.replace(broken.find("14.11.2023\";\"22:13:20"), 21, "14.11.2023 22:13:20");
    desk.dir.Write("x.csv", broken);
    plc.sim.AdvanceClock(900);
    r = RunCliCaptured({"readout", cfg.string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Neodpovída formát obsahu souboru (řádek 4, sloupec 2)"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(csv), broken);
}
