// The USB path end to end through the real hidapi: quillon-cli (with umockdev's preload) against
// simulated PLCs presented as hidraw devices by a umockdev test bed in this process.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "sim/PlcSim.h"
#include "sim/ToolPath.h"
#include "sim/usb/UsbHidBed.h"
#include "testsupport/TempDir.h"

using namespace quillon;
using namespace quillon::test;
namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

constexpr std::uint32_t kT0 = 1700000000;  // 14.11.2023 22:13:20
constexpr std::uint32_t kPeriod = 900;
const char* const kLinkError = "Chyba komunikační funkce, zařízení neodpovídá / není připojené";

// Simulated PLCs on USB, each its own device, with the PLC clock stopped at kT0 - 1.
struct UsbPlcs {
    explicit UsbPlcs(int count, const std::string& family = "ordinary") {
        for (int i = 0; i < count; ++i) {
            plcsim::SimConfig config = plcsim::FamilyConfig(family);
            config.tcp = false;
            config.deviceNumber = 1001 + i;
            config.clockStart = kT0 - 1;
            plcs.push_back(std::make_unique<plcsim::PlcSim>(config));
            plcs.back()->Start();
            served.push_back(plcs.back().get());
        }
        bed = std::make_unique<plcsim::UsbHidBed>(served);
    }
    plcsim::PlcSim& operator[](int i) { return *plcs.at(i); }

    // quillon-cli with the preload and the test bed; its settings in the test's folder.
    RunResult Cli(const std::vector<std::string>& args) { return RunProgram(QUILLON_CLI_PATH, args, Env(), seconds(60)); }
    std::map<std::string, std::string> Env() const {
        return {{"LD_PRELOAD", QUILLON_UMOCKDEV_PRELOAD},
                {"UMOCKDEV_DIR", bed->Dir()},
                {"XDG_CONFIG_HOME", (home / "config").string()}};
    }

    std::vector<std::unique_ptr<plcsim::PlcSim>> plcs;
    std::vector<plcsim::PlcSim*> served;
    TempDir home;
    std::unique_ptr<plcsim::UsbHidBed> bed;  // goes first: no device outlives its PLC
};

// The record ids of the data rows (after the header row that begins with "id").
std::vector<int> RecordIds(const fs::path& csv) {
    std::ifstream in(csv);
    std::vector<int> ids;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (data) ids.push_back(std::stoi(line.substr(0, line.find_first_of(",;"))));
        data = data || line.rfind("id", 0) == 0;
    }
    return ids;
}

void ExpectConsecutiveFromZero(const std::vector<int>& ids, std::size_t count) {
    ASSERT_EQ(ids.size(), count);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int>(i));
}

// An archive of every value every 15 minutes from kT0, uploaded into the PLC over USB; the
// read-out control file names it.
struct Archive {
    fs::path arcm, csv, cfg;
    Archive(UsbPlcs& usb, const std::string& extra = {}) {
        arcm = usb.home / "demo.arcm";
        csv = usb.home / "heat.csv";
        RunResult add = usb.Cli({"add-archive", arcm.string(), "--meters", QUILLON_SOURCE_DIR "/examples/meters.mmbc",
                                 "--values", "all", "--records", "100", "--period", std::to_string(kPeriod),
                                 "--start", "2023-11-14 22:13:20", "--csv", csv.string()});
        EXPECT_EQ(add.code, 0) << add.err;
        RunResult upload = usb.Cli({"upload", arcm.string(), "--usb", "--yes"});
        EXPECT_EQ(upload.code, 0) << upload.err;
        cfg = usb.home.Write("readout.cfg", fmt::format("[TZ8-MBUS]\n-connection USB\n{}1=\"{}\"\n", extra, csv.string()));
    }
};

TEST(UsbE2e, MemoryIsReadAndWrittenThroughFeatureReports) {
    UsbPlcs usb(1);
    std::string hex;
    for (int i = 0; i < 80; ++i) hex += fmt::format("{:02X} ", i * 3);
    RunResult write = usb.Cli({"mem", "write", "0x30000000", hex, "--usb"});  // frames longer than a report
    ASSERT_EQ(write.code, 0) << write.err;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 80; ++i) expected.push_back(static_cast<std::uint8_t>(i * 3));
    EXPECT_EQ(usb[0].Read(0x30000000, 80), expected);

    RunResult read = usb.Cli({"mem", "read", "0x30000040", "8", "--usb", "--type", "longword"});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out, "30000040: C0 C3 C6 C9 CC CF D2 D5\n");
}

TEST(UsbE2e, ArchivesAreUploadedAndReadOutInBothFamilies) {
    for (const char* family : {"ordinary", "A"}) {
        SCOPED_TRACE(family);
        UsbPlcs usb(1, family);
        Archive archive(usb);
        usb[0].AdvanceClock(1 + 4 * kPeriod);  // five records
        RunResult first = usb.Cli({"readout", archive.cfg.string()});
        ASSERT_EQ(first.code, 0) << first.err;
        EXPECT_NE(first.out.find("+5 záznamů"), std::string::npos) << first.out;
        usb[0].AdvanceClock(2 * kPeriod);
        RunResult second = usb.Cli({"readout", archive.cfg.string()});
        ASSERT_EQ(second.code, 0) << second.err;
        EXPECT_NE(second.out.find("+2 záznamů"), std::string::npos) << second.out;
        ExpectConsecutiveFromZero(RecordIds(archive.csv), 7);
    }
}

TEST(UsbE2e, SeveralDevicesAreOfferedAndTheIndexChoosesOne) {
    UsbPlcs usb(2);
    RunResult second = usb.Cli({"mem", "read", "0x200000FC", "2", "--usb", "--usb-index", "2"});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, "200000FC: 03 EA\n");  // device number 1002
    EXPECT_NE(second.err.find("Vyber z připojených zařízení\n  1) SIMPLC--1001--QUILLON\n  2) SIMPLC--1002--QUILLON\n"),
              std::string::npos)
        << second.err;

    RunResult unasked = usb.Cli({"mem", "read", "0x200000FC", "2", "--usb"});  // no terminal to ask
    EXPECT_EQ(unasked.code, 1);
    EXPECT_NE(unasked.err.find("Akce stornována."), std::string::npos) << unasked.err;
    RunResult beyond = usb.Cli({"mem", "read", "0x200000FC", "2", "--usb", "--usb-index", "3"});
    EXPECT_EQ(beyond.code, 1);
    EXPECT_NE(beyond.err.find("Vyběr zařízení ukončen chybou."), std::string::npos) << beyond.err;
}

TEST(UsbE2e, NoDeviceGivesTheMessage) {
    UsbPlcs usb(0);
    RunResult r = usb.Cli({"mem", "read", "0x30000000", "16", "--usb"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "spojení s automatem přes USB se nezdařilo: Na USB nenalezen žádný dostupný automat KORVANEX.\n");
}

TEST(UsbE2e, ADeviceUnpluggedMidReadOutCostsNoRecord) {
    UsbPlcs usb(1);
    Archive archive(usb);
    usb[0].AdvanceClock(1 + 4 * kPeriod);
    ASSERT_EQ(usb.Cli({"readout", archive.cfg.string()}).code, 0);
    usb[0].AdvanceClock(4 * kPeriod);
    const std::string before = ReadFile(archive.csv);

    usb[0].AddFault("unplug@12");  // gone in the middle of the archive's read
    RunResult cut = usb.Cli({"readout", archive.cfg.string()});
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.err.find(kLinkError), std::string::npos) << cut.err;
    EXPECT_EQ(ReadFile(archive.csv), before);
    // Plugged in again at once: the run found it again and resumed the archive.
    EXPECT_EQ(usb[0].ReadArchiveHeader(0).control & 1, 0) << cut.err;
    EXPECT_EQ(cut.err.find("pozastaveno"), std::string::npos) << cut.err;
    usb[0].ClearFaults();

    // The next read-out brings every record once, the one due meanwhile included.
    usb[0].AdvanceClock(kPeriod);
    RunResult again = usb.Cli({"readout", archive.cfg.string()});
    ASSERT_EQ(again.code, 0) << again.err;
    ExpectConsecutiveFromZero(RecordIds(archive.csv), 10);
}

// A PLC that stays silent for one reply: the call times out, the archive is resumed over the same
// device and the CSV stays as it was.
TEST(UsbE2e, ASilentPlcLeavesTheArchiveRecording) {
    UsbPlcs usb(1);
    Archive archive(usb);
    usb[0].AdvanceClock(1 + 4 * kPeriod);
    const std::string before = ReadFile(archive.csv);
    usb[0].AddFault("silence@10");
    RunResult r = usb.Cli({"readout", archive.cfg.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Timeout komunikace (kod 0x000F)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(archive.csv), before);
    EXPECT_EQ(usb[0].ReadArchiveHeader(0).control & 1, 0) << r.err;
}

// A second program on a device that a read-out holds fails at once and sends it nothing; the
// read-out completes.
TEST(UsbE2e, ASecondProgramOnTheDeviceFailsAtOnceAndTheFirstCompletes) {
    UsbPlcs usb(1);
    Archive archive(usb);
    usb[0].AdvanceClock(1 + 9 * kPeriod);
    usb[0].AddFault("delay:40");  // a slow PLC: the read-out takes a while
    CChildProcess first(QUILLON_CLI_PATH, {"readout", archive.cfg.string()}, usb.Env());
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    const auto served = usb[0].FramesServed();
    while (usb[0].FramesServed() < served + 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The second read-out writes a file of its own: only the device is shared.
    const fs::path otherCsv = usb.home / "other.csv";
    fs::copy_file(archive.csv, otherCsv);
    const fs::path otherCfg =
        usb.home.Write("other.cfg", fmt::format("[TZ8-MBUS]\n-connection USB\n1=\"{}\"\n", otherCsv.string()));
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"readout", otherCfg.string()},
          std::vector<std::string>{"mem", "read", "0x30000000", "4", "--usb"}}) {
        RunResult second = usb.Cli(args);
        EXPECT_EQ(second.code, 1) << args[0];
        EXPECT_NE(second.err.find("Automat na USB (/dev/hidraw0) právě používá jiný program"), std::string::npos)
            << second.err;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(3)) << "the second program waited";
    EXPECT_EQ(first.Wait(seconds(60)), 0) << first.Stderr();
    ExpectConsecutiveFromZero(RecordIds(archive.csv), 10);
    EXPECT_EQ(usb[0].ReadArchiveHeader(0).control & 1, 0);
}

// A reply that comes after its call gave up (and after the drain) is not taken as the next call's
// answer: with one repeat the read-out completes and leaves the archive recording, in both
// families and wherever the late reply falls.
TEST(UsbE2e, ALateReplyIsNeverTakenForTheNextCallsAnswer) {
    for (const char* family : {"ordinary", "A"}) {
        for (int frame : {8, 13}) {
            const std::string name = fmt::format("{} frame {}", family, frame);
            UsbPlcs usb(1, family);
            Archive archive(usb);
            usb[0].AdvanceClock(1 + 4 * kPeriod);
            usb[0].AddFault(fmt::format("delay:3400@{}", frame));
            usb[0].AddFault("delay:5");
            RunResult r = usb.Cli({"readout", archive.cfg.string(), "--retries", "1"});
            EXPECT_EQ(r.code, 0) << name << ": " << r.err;
            usb[0].ClearFaults();
            EXPECT_EQ(usb[0].ReadArchiveHeader(0).control & 1, 0) << name;
            ExpectConsecutiveFromZero(RecordIds(archive.csv), 5);
        }
    }
}

// Ctrl+C or SIGTERM in the middle of a read-out, over USB and TCP: the archive is resumed, the
// CSV is as it was, and the next read-out brings every record once.
TEST(UsbE2e, CtrlCOrSigtermLeavesTheArchiveRecordingAndTheCsvAsItWas) {
    for (bool overUsb : {true, false}) {
        for (int sig : {SIGINT, SIGTERM}) {
            const std::string name = fmt::format("{} signal {}", overUsb ? "usb" : "tcp", sig);
            UsbPlcs usb(overUsb ? 1 : 0);
            std::unique_ptr<plcsim::PlcSim> tcpSim;
            plcsim::PlcSim* plc = nullptr;
            fs::path cfg, csv;
            if (overUsb) {
                Archive archive(usb);
                plc = &usb[0];
                cfg = archive.cfg, csv = archive.csv;
            } else {
                plcsim::SimConfig config = plcsim::FamilyConfig("ordinary");
                config.clockStart = kT0 - 1;
                tcpSim = std::make_unique<plcsim::PlcSim>(config);
                tcpSim->Start();
                plc = tcpSim.get();
                const std::string tcp = fmt::format("127.0.0.1:{}", plc->Port());
                csv = usb.home / "heat.csv";
                const fs::path arcm = usb.home / "demo.arcm";
                ASSERT_EQ(usb.Cli({"add-archive", arcm.string(), "--meters", QUILLON_SOURCE_DIR "/examples/meters.mmbc",
                                   "--values", "all", "--records", "100", "--period", std::to_string(kPeriod),
                                   "--start", "2023-11-14 22:13:20", "--csv", csv.string()})
                              .code,
                          0);
                ASSERT_EQ(usb.Cli({"upload", arcm.string(), "--tcp", tcp}).code, 0);
                cfg = usb.home.Write("readout.cfg",
                                     fmt::format("[TZ8-MBUS]\n-connection TCP {} 0\n1=\"{}\"\n", tcp, csv.string()));
            }
            plc->AdvanceClock(1 + 9 * kPeriod);
            const std::string before = ReadFile(csv);
            plc->AddFault("delay:60");
            CChildProcess run(QUILLON_CLI_PATH, {"readout", cfg.string()}, usb.Env());
            const auto served = plc->FramesServed();
            const auto deadline = std::chrono::steady_clock::now() + seconds(20);
            while (plc->FramesServed() < served + 8 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            run.Signal(sig);
            EXPECT_EQ(run.Wait(seconds(30)), 1) << name << ": " << run.Stderr();
            plc->ClearFaults();
            EXPECT_EQ(plc->ReadArchiveHeader(0).control & 1, 0) << name << ": " << run.Stderr();
            EXPECT_EQ(run.Stderr().find("pozastaveno"), std::string::npos) << name << ": " << run.Stderr();
            EXPECT_EQ(ReadFile(csv), before) << name;
            RunResult again = usb.Cli({"readout", cfg.string()});
            ASSERT_EQ(again.code, 0) << name << ": " << again.err;
            ExpectConsecutiveFromZero(RecordIds(csv), 10);
        }
    }
}

TEST(UsbE2e, SilenceAndGarbageEndTheCallWithTheirCodes) {
    UsbPlcs usb(1);
    usb[0].AddFault("silence@2");  // the identification read passes; the system information read does not
    RunResult silent = usb.Cli({"mem", "read", "0x30000000", "4", "--usb"});
    EXPECT_EQ(silent.code, 1);
    EXPECT_NE(silent.err.find("Timeout komunikace (kod 0x000F)"), std::string::npos) << silent.err;
    usb[0].ClearFaults();
    usb[0].AddFault("garbage@2");
    RunResult garbage = usb.Cli({"mem", "read", "0x30000000", "4", "--usb"});
    EXPECT_EQ(garbage.code, 1);
    EXPECT_NE(garbage.err.find("Neznámý QRSP znak (kod 0x0007)"), std::string::npos) << garbage.err;
}

TEST(UsbE2e, AUserWithoutAccessIsToldAboutTheUdevRule) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root to run the client as nobody";
    UsbPlcs usb(1);
    // The test bed open to everyone; the device node itself (a pty of root's) is not.
    fs::permissions(usb.home.Path(), fs::perms::all);
    for (const auto& entry : fs::recursive_directory_iterator(usb.bed->Dir()))
        if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(usb.bed->Dir(), fs::perms::all);
    RunResult r = RunProgram("/usr/bin/setpriv",
                             {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/env",
                              std::string("LD_PRELOAD=") + QUILLON_UMOCKDEV_PRELOAD, "UMOCKDEV_DIR=" + usb.bed->Dir(),
                              "XDG_CONFIG_HOME=" + (usb.home / "nobody").string(), QUILLON_CLI_PATH, "mem", "read",
                              "0x30000000", "4", "--usb"});
    if (r.code == 126 || r.code == 127) GTEST_SKIP() << "nobody may not run the client here: " << r.err;
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Automat na USB (/dev/hidraw0) nelze otevřít: chybí oprávnění"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("res/70-quillon.rules /etc/udev/rules.d/"), std::string::npos) << r.err;
}

// quillon-plcsim --usb on its own, and the script that runs a command against it.
TEST(UsbE2e, TheSimulatorServesUsbUntilStoppedAndLeavesNoFolder) {
    TempDir home;
    CChildProcess sim(QUILLON_PLCSIM_PATH, {"--usb", "--usb-devices", "2", "--family", "A"});
    auto dirLine = sim.StdoutLine(seconds(10));
    ASSERT_TRUE(dirLine && dirLine->rfind("UMOCKDEV_DIR=", 0) == 0) << sim.Stderr();
    const std::string dir = dirLine->substr(13);
    auto ready = sim.StdoutLine(seconds(10));
    ASSERT_TRUE(ready && ready->find("ready") != std::string::npos);
    EXPECT_TRUE(fs::exists(dir));

    RunResult read = RunProgram(QUILLON_CLI_PATH, {"mem", "read", "0x200000F0", "16", "--usb", "--usb-index", "1"},
                                {{"LD_PRELOAD", QUILLON_UMOCKDEV_PRELOAD}, {"UMOCKDEV_DIR", dir},
                                 {"XDG_CONFIG_HOME", home.Path().string()}});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_EQ(read.out.substr(0, 38), "200000F0: 00 02 41 00 00 00 00 00 00 0") << read.out;  // type 65 ('A')

    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(seconds(10)), 0) << sim.Stderr();
    EXPECT_FALSE(fs::exists(dir));
}

TEST(UsbE2e, TheScriptRunsACommandAgainstAFreshSimulator) {
    TempDir home;
    RunResult r = RunProgram("/bin/bash",
                             {QUILLON_SOURCE_DIR "/scripts/with-usb-plcsim.sh", "--usb-devices", "1", "--",
                              QUILLON_CLI_PATH, "mem", "read", "0x200000FC", "2", "--usb"},
                             {{"QUILLON_PLCSIM", QUILLON_PLCSIM_PATH}, {"XDG_CONFIG_HOME", home.Path().string()}});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "200000FC: 03 E9\n");
}

}  // namespace
