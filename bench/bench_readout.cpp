// A full read-out of an archive of about 256 KiB from the simulated PLC over loopback: the
// whole run (control file, library checks, timestamps, page reads, CSV) against a raw
// blocking-socket ping-pong of the frames that carry the same archive data.
//
// Run both sides on one CPU:  taskset -c 0 build/bench/bench_readout

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "BenchSupport.h"
#include "app/ReadoutRun.h"
#include "device/KVDevTcp.h"
#include "device/OpenConnection.h"
#include "device/ValueType.h"
#include "readout/ArchiveCsv.h"

using namespace quillon;
using namespace quillon::bench;
namespace fs = std::filesystem;

namespace {

// The archive's first record time; the simulator's clock is set one second before it, so no record
// is due until the clock is advanced.
constexpr std::uint32_t kT0 = 1767225600;
// Seconds between records, also the low part of `rptPar`; advancing the clock by `records *
// kPeriod` (3900 × 900 = 3 510 000 s) fills the ring.
constexpr std::uint32_t kPeriod = 900;
// Subtracted from the best run time to give the last column.
constexpr double kSettle = 0.050;  // the pause the run keeps after pausing an archive, before its header

struct Case {
    const char* name;
    const char* family;
    int deviceType;
    std::uint32_t records;
};

// Builds the archive CSV's header rows for 8 value columns: serial numbers (empty cells), formats
// and order numbers. Each row is delimiter, label, delimiter, then one delimiter-led cell per
// column, e.g. ";Format:;;0x6|6|1;0x4|4|0.001;…".
std::string Header() {
    std::string d = ";", cells, formats, orders;
    const char* f[] = {"0x6|6|1", "0x4|4|0.001", "0x5|4|1", "0x4|4|1", "0x4|4|0.001", "0x7|8|1", "0x4|4|0.01", "0x4|4|0.01"};
    // One order number per format cell; 2 and 8 get no column.
    const int o[] = {1, 3, 4, 5, 6, 7, 9, 10};
    for (int i = 0; i < 8; ++i) {
        cells += d;
        formats += d + f[i];
        orders += d + std::to_string(o[i]);
    }
    return d + "Seriove c.:" + d + cells + "\n" + d + "Format:" + d + formats + "\n" + d + "ArchOrd:" + d + orders + "\n";
}

// The frames of one read of the archive's ring, as the client sends them.
std::vector<std::string> RingFrames(plcsim::PlcSim& sim) {
    // Opens a connection of its own, so the frames can be recorded before the timed runs start.
    QuietPrompter prompter;
    ConnectSettings s;
    s.Type = ConnectSettings::TypeTcp;
    s.tcpIP = "127.0.0.1";
    s.tcpService = std::to_string(sim.Port());
    std::unique_ptr<CKVDev> dev;
    std::string error;
    if (!OpenConnection(error, prompter, s, dev)) throw std::runtime_error(error);
    if (!dev->RefreshInfo(false, nullptr)) throw std::runtime_error(dev->lastErrorText);
    std::vector<std::string> frames;
    // The trace is installed only after `RefreshInfo`, so identification frames are left out and
    // only outgoing frames are kept.
    static_cast<CKVDevTcp&>(*dev).SetTrace([&](bool out, std::string_view text) {
        if (out) frames.emplace_back(text);
    });
    const auto layout = sim.ArchiveLayout();
    const auto header = sim.ReadArchiveHeader(0);
    // The ring's data runs from `begin` up to `chgBegin`, offset by the data base.
    std::uint32_t start = layout.dataBase + header.begin, length = header.chgBegin - header.begin;
    // Family A is read in whole 256-byte pages: start 0x1234 and length 0x100 give end (0x1334 +
    // 0xFF) & ~0xFF = 0x1400, start 0x1200, length 0x200.
    if (layout.familyA) {
        const std::uint32_t end = (start + length + 255) & ~0xFFu;
        start &= ~0xFFu;
        length = end - start;
    }
    if (!dev->ReadMem(start, static_cast<std::int32_t>(length), VtByte, false, nullptr))
        throw std::runtime_error(dev->lastErrorText);
    return frames;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"family A, flash pages", "A", 65, 3900},
        {"ordinary, type 50", "ordinary", 50, 3900},
    };
    const fs::path dir = fs::temp_directory_path() / "quillon-bench-readout";
    std::printf("%-24s %8s %7s %7s %8s %8s %7s %7s %12s\n", "case", "records", "KiB", "frames", "run s", "raw s",
                "raw f", "ratio", "w/o settle");
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto config = plcsim::FamilyConfig(c.family);
        config.deviceType = c.deviceType;
        plcsim::PlcSim sim(config);
        sim.Start();
        sim.SetClock(kT0 - 1);
        plcsim::ArchiveSettings settings;
        plcsim::ArchiveSetup a;
        a.time0 = kT0;
        a.rptPar = (1u << 30) + kPeriod;
        a.numRecs = c.records;
        a.orderNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        settings.archives.push_back(a);
        // Any result other than 2 is treated as the archive not fitting.
        if (sim.ConfigureArchives(settings) != 2) throw std::runtime_error("the archive does not fit");
        sim.AdvanceClock(c.records * kPeriod);  // a full ring

        const std::vector<std::string> frames = RingFrames(sim);
        RawRun raw(sim.Port(), frames);
        double rawBest = 1e30;
        // Best of five, with no separate warm-up read.
        for (int i = 0; i < 5; ++i) rawBest = std::min(rawBest, raw.Read());

        double runBest = 1e30;
        std::uint64_t runFrames = 0;
        std::uint32_t appended = 0;
        // Each round starts from a CSV holding only the header and a control file naming it. Its
        // backup and check file are removed afterwards, so every round appends the same full ring
        // again.
        for (int i = 0; i < 5; ++i) {
            const fs::path csv = dir / "archive.csv";
            std::ofstream(csv) << Header();
            std::ofstream(dir / "r.cfg") << fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n",
                                                        sim.Port(), csv.string());
            QuietPrompter prompter;
            CAppState app(prompter);
            app.appSettings.csvDelim = ";";
            app.appSettings.decimalLocale = -1;
            app.controlFilePath = (dir / "r.cfg").string();
            // The run's flash settle pause is set to zero here.
            app.flashSettleMs = 0;
            // Frames are counted on the simulator's side for the whole run; the printed count is
            // the last round's.
            const std::uint64_t before = sim.FramesServed();
            const auto t0 = Clock::now();
            ReadoutRunResult r = RunReadout(app);
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            if (!r.completed) throw std::runtime_error("the read-out failed");
            runFrames = sim.FramesServed() - before;
            appended = r.jobs[0].appended;
            runBest = std::min(runBest, seconds);
            fs::remove(BackupPath(csv));
            fs::remove(CheckPath(csv));
        }
        const auto header = sim.ReadArchiveHeader(0);
        // The two percentages are raw time over run time, the second with `kSettle` first taken
        // off the run time. KiB is the ring's data length from the archive header.
        std::printf("%-24s %8u %7.1f %7llu %8.3f %8.3f %7zu %6.1f%% %11.1f%%\n", c.name, appended,
                    (header.chgBegin - header.begin) / 1024.0, static_cast<unsigned long long>(runFrames), runBest,
                    rawBest, frames.size(), 100.0 * rawBest / runBest, 100.0 * rawBest / (runBest - kSettle));
    }
    fs::remove_all(dir);
    std::printf("ratio: the raw ping-pong of the ring's frames as a share of the whole read-out's time;\n"
                "w/o settle: the same without the 50 ms the run waits after pausing the archive\n");
    return 0;
}
