// The read-out over a damaged memory image of the archive library: the simulated PLC runs the
// example archives, and each input patches bytes of the first archive's header and of the start
// of its rings (3 bytes a patch: a 16-bit offset, the new byte) before a whole read-out into a
// fresh copy of the example CSV. Whatever the image, the run must end without a fault, and a
// CSV it reports as written must still read back.

#include <fstream>

#include <unistd.h>

#include <fmt/format.h>

#include "FuzzSupport.h"
#include "app/AppState.h"
#include "app/ReadoutRun.h"
#include "app/UploadRun.h"
#include "readout/ArchiveCsv.h"
#include "sim/PlcSim.h"

using namespace quillon;

namespace {

constexpr std::uint32_t kRingSlice = 8192;

struct Bench {
    plcsim::PlcSim sim;
    plcsim::LibraryLayout layout;
    std::vector<std::uint8_t> header, ring;
    std::filesystem::path dir, csv, cfg;

    static plcsim::SimConfig Config() {
        plcsim::SimConfig c = plcsim::FamilyConfig("ordinary");
        c.clockStart = 1767225600 - 1;  // 31.12.2025 23:59:59
        return c;
    }

    Bench() : sim(Config()) {
        sim.Start();
        dir = std::filesystem::temp_directory_path() / ("quillon-fuzz-readout-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        fuzz::CSilentPrompter yes;
        yes.answer = 1;
        CAppState app(yes);
        app.connectSettings.Type = ConnectSettings::TypeTcp;
        app.connectSettings.tcpIP = "127.0.0.1";
        app.connectSettings.tcpService = std::to_string(sim.Port());
        app.rememberedSettingsFile = QUILLON_SOURCE_DIR "/examples/demo.arcm";
        if (!UploadArchiveSettings(app)) std::abort();
        sim.AdvanceClock(12 * 3600);
        layout = sim.ArchiveLayout();
        header = sim.Read(layout.tableAddr, 56);
        ring = sim.Read(layout.dataBase + layout.firstRing, kRingSlice);
        csv = dir / "archive1.csv";
        cfg = dir / "readout.cfg";
        std::ofstream(cfg) << fmt::format("[TZ8-MBUS]\n-connection TCP 127.0.0.1:{} 0\n1=\"{}\"\n", sim.Port(),
                                          csv.string());
    }
};

Bench& TheBench() {
    static Bench* bench = new Bench;  // lives as long as the fuzzing process
    return *bench;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bench& b = TheBench();
    std::vector<std::uint8_t> header = b.header, ring = b.ring;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::uint32_t offset = (data[i] | data[i + 1] << 8) % (56 + kRingSlice);
        (offset < 56 ? header[offset] : ring[offset - 56]) = data[i + 2];
    }
    b.sim.Write(b.layout.tableAddr, header);
    b.sim.Write(b.layout.dataBase + b.layout.firstRing, ring);
    std::filesystem::copy_file(QUILLON_SOURCE_DIR "/examples/archive1.csv", b.csv,
                               std::filesystem::copy_options::overwrite_existing);

    fuzz::CSilentPrompter prompter;
    CAppState app(prompter);
    app.appSettings.delimiterFromSystem = 0;
    app.appSettings.csvDelim = ",";
    app.appSettings.decimalLocale = -1;
    app.flashSettleMs = 0;
    app.controlFilePath = b.cfg.string();
    const ReadoutRunResult r = RunReadout(app);
    // The undamaged image reads out, so the bench itself is sound.
    if (size < 3 && (!r.completed || r.jobs.empty() || r.jobs[0].appended == 0)) __builtin_trap();
    if (r.completed) {
        // Damaged IDs or times may make the file's order odd (the reader then asks whether to go
        // on: yes here), but its rows must still have their cells.
        fuzz::CSilentPrompter goOn;
        goOn.answer = 1;
        ArchCsvState state;
        if (!ParseArchiveCsv(b.csv, state, 10, ",", goOn)) __builtin_trap();
    }
    return 0;
}
