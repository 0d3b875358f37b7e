// The states of the archive library that recording seldom produces, each made by a preset of the
// simulated PLC and read out through quillon-cli (in-process, 127.0.0.1, an ephemeral port).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "readout/ArchiveCsv.h"
#include "sim/PlcSim.h"
#include "testsupport/CliRun.h"
#include "testsupport/TempDir.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kNow = 1767225600 + 7 * 3600 + 20 * 60;  // 01.01.2026 07:20:00

// The demo's archive 1: the heat meter's energy (two slots), volume, power and clock.
const char* kHeatHeader =
    ";Popis:;;Teplo;Teplo;Teplo;Teplo\n;Jednotky:;;Wh;m3;W;date-time\n;Seriove c.:;;;;;\n"
    ";Format:;;0x6|6|1;0x4|4|0.001;0x5|4|1;0x4|4|1\n;ArchOrd:;;1;3;4;5\nid;datum;cas;;;;\n";

struct Bench {
    plcsim::PlcSim sim;
    TempDir dir;
    ScopedDataHome home;
    fs::path csv = dir / "heat.csv", cfg;

    explicit Bench(const std::string& preset) : sim(Config(preset)) {
        sim.Start();
        fs::create_directories(home.DataFolder());
        std::ofstream(home.DataFolder() / "ArchSettings.xml")
            << "<ArchVRX12><CsvDelim>;</CsvDelim><CsvDecPoint>.</CsvDecPoint></ArchVRX12>";
        dir.Write("heat.csv", kHeatHeader);
        cfg = dir.Write("r.cfg", fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n", sim.Port(),
                                              csv.string()));
    }
    static plcsim::SimConfig Config(const std::string& preset) {
        plcsim::SimConfig c;
        c.preset = preset;
        c.clockStart = kNow;
        return c;
    }
    CliResult Readout() { return RunCliCaptured({"readout", cfg.string()}); }
    CliResult Changes(const fs::path& out) { return RunCliCaptured({"changes", cfg.string(), "--out", out.string()}); }

    // The data rows: ID and time of each.
    struct Row {
        unsigned id;
        std::uint32_t time;
    };
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        std::ifstream in(csv);
        for (std::string line; std::getline(in, line);) {
            std::uint16_t id;
            std::uint32_t t;
            if (ParseDataRow(line, ";", id, t)) rows.push_back({id, t});
        }
        return rows;
    }
    std::uint32_t NewestTime() const { return sim.Clock() / 900 * 900; }
};

std::string Appended(std::uint32_t n, const fs::path& csv, const std::string& more = "") {
    return fmt::format("archiv 1: +{} záznamů -> {}{}\n", n, csv.string(), more);
}

// Every row once, in order, IDs one apart.
void ExpectConsecutive(const std::vector<Bench::Row>& rows) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].id, (rows[i - 1].id + 1) % 65536) << i;
        ASSERT_EQ(rows[i].time, rows[i - 1].time + 900) << i;
    }
}

}  // namespace

// The oldest slot is being overwritten (or already holds a newer record): it is left out, every
// other record is appended, and the next read-out takes the record that was being written.
TEST(SimStatesE2e, AnOldestSlotBeingOverwrittenIsLeftOut) {
    for (const char* preset : {"overwriting", "oldest-newer"}) {
        Bench b(preset);
        CliResult r = b.Readout();
        ASSERT_EQ(r.rc, 0) << preset << ": " << r.err;
        EXPECT_EQ(r.out, Appended(199, b.csv)) << preset;
        auto rows = b.Rows();
        ExpectConsecutive(rows);
        EXPECT_EQ(rows.back().time, b.NewestTime()) << preset;

        b.sim.AdvanceClock(900);
        r = b.Readout();
        ASSERT_EQ(r.rc, 0) << preset << ": " << r.err;
        EXPECT_EQ(r.out, Appended(1, b.csv)) << preset;
        rows = b.Rows();
        ASSERT_EQ(rows.size(), 200u);
        ExpectConsecutive(rows);
    }
}

// A wrapped ring whose oldest slots were never written: the records there are, and after more
// recording only the new ones (the search passes the empty slots).
TEST(SimStatesE2e, SlotsNeverWrittenAreSkipped) {
    Bench b("unwritten-slots");
    CliResult r = b.Readout();
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, Appended(197, b.csv));
    ExpectConsecutive(b.Rows());
    b.sim.AdvanceClock(900);
    r = b.Readout();
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, Appended(1, b.csv));
    EXPECT_EQ(b.Rows().size(), 198u);
    ExpectConsecutive(b.Rows());
}

// More new records than the ring holds: what is there is appended, and the read-out says how many
// were overwritten before they could be read.
TEST(SimStatesE2e, RecordsOverwrittenBeforeTheReadOutAreCounted) {
    Bench b("overrun");
    ASSERT_EQ(b.Readout().rc, 0);  // on resuming, 250 new records fall due in a ring of 200
    const auto before = b.Rows();
    CliResult r = b.Readout();
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, Appended(200, b.csv, ", přepsáno před vyčtením: 50"));
    EXPECT_NE(r.err.find(fmt::format("Záznamy s ID {} až {} (50 záznamů) byly v automatu přepsány dříve, než byly vyčteny",
                                     before.back().id + 1, before.back().id + 50)),
              std::string::npos)
        << r.err;
    const auto rows = b.Rows();
    ASSERT_EQ(rows.size(), before.size() + 200);
    EXPECT_EQ(rows[before.size()].id, before.back().id + 51);
    EXPECT_EQ(rows[before.size()].time, before.back().time + 51 * 900);
}

// The PLC clock was set back: the rows before the jump are kept in order, the rest is reported.
TEST(SimStatesE2e, AClockSetBackStopsTheAppendingAndSaysSo) {
    Bench b("clock-backwards");
    CliResult r = RunCliCaptured({"readout", b.cfg.string(), "--json"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("hodiny automatu byly nejspíš posunuty zpět"), std::string::npos) << r.err;
    const auto rows = b.Rows();
    ASSERT_FALSE(rows.empty());
    ExpectConsecutive(rows);
    // The JSON lines are the rows stored, not the records left out.
    std::istringstream json(r.out);
    std::size_t lines = 0;
    for (std::string l; std::getline(json, l); ++lines) {
        ASSERT_LT(lines, rows.size()) << l;
        EXPECT_EQ(nlohmann::json::parse(l).at("id"), rows[lines].id) << l;
    }
    EXPECT_EQ(lines, rows.size());
    ASSERT_NE(r.err.find("archiv 1: +"), std::string::npos) << r.err;
    const std::string line = r.err.substr(r.err.find("archiv 1: +"));
    std::uint32_t appended = 0, skipped = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "archiv 1: +%u", &appended), 1) << line;
    const std::string mark = "neuloženo (čas jde zpět): ";
    ASSERT_NE(line.find(mark), std::string::npos) << line;
    skipped = static_cast<std::uint32_t>(std::stoul(line.substr(line.find(mark) + mark.size())));
    EXPECT_EQ(appended, rows.size());
    EXPECT_EQ(appended + skipped, 200u) << "every record of the ring is either appended or reported";
    // Until the clock passes the file's last row there is nothing newer, and the run says why.
    r = b.Readout();
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, Appended(0, b.csv));
    EXPECT_NE(r.err.find("hodiny automatu byly nejspíš posunuty zpět, záznamy s dřívějším časem nebudou"),
              std::string::npos)
        << r.err;
    // A file that has every record gets no such warning.
    Bench plain("demo");
    ASSERT_EQ(plain.Readout().rc, 0);
    r = plain.Readout();
    EXPECT_EQ(r.out, Appended(0, plain.csv));
    EXPECT_EQ(r.err.find("posunuty zpět"), std::string::npos) << r.err;
}

// A change ring whose write offset names no record: refused before anything is written.
TEST(SimStatesE2e, ABrokenChangeRingIsRefused) {
    Bench b("bad-change-ring");
    const fs::path out = b.dir / "changes.csv";
    CliResult r = b.Changes(out);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Data v hlavičce M-Bus archivu jsou chybná."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    r = b.Readout();
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(ReadFile(b.csv), kHeatHeader);
}

// The second medium table of a meter descriptor, and change events outside 1-3.
TEST(SimStatesE2e, TheSecondMediumTableAndUndefinedEvents) {
    {
        Bench b("medium-table-2");
        CliResult r = b.Changes(b.dir / "c.csv");
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_NE(r.err.find("Medium  'Heat (inlet)'"), std::string::npos) << r.err;
    }
    Bench b("odd-events");
    const fs::path out = b.dir / "c.csv";
    CliResult r = b.Changes(out);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string text = ReadFile(out);
    std::size_t undefined = 0;
    for (std::size_t at = 0; (at = text.find(";1;!Nedefinovana udalost.;", at)) != std::string::npos; ++at) ++undefined;
    EXPECT_EQ(undefined, 4u) << text;
    EXPECT_NE(text.find(";1;Nove ID merice.;12345678"), std::string::npos) << text;
}

TEST(SimStatesE2e, ALibraryErrorCodeIsReported) {
    Bench b("library-error");
    CliResult r = b.Readout();
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Chyba nastavení archivu, knihovna reportuje chybový kód '19'."), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(b.csv), kHeatHeader);
}
