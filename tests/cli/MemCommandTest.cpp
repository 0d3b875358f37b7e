// quillon-cli mem against the simulated PLC on 127.0.0.1, run in-process.

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "device/ConnectSettings.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"
#include "testsupport/TempDir.h"

using namespace quillon;
using namespace quillon::test;

namespace {

// Exit code and everything written to stdout and stderr during one run.
struct CliResult {
    int rc;
    std::string out, err;
};

// Runs the command-line entry point in-process with the given arguments, capturing both output
// streams.
CliResult Cli(std::vector<std::string> args) {
    // The program name goes first, as argv[0].
    args.insert(args.begin(), "quillon-cli");
    std::vector<char*> argv;
    // The pointers point into args, which outlives the RunCli call.
    for (auto& a : args) argv.push_back(a.data());
    // Both streams are captured around the call, so the run's output can be compared exactly.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = cli::RunCli(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    // stdout is taken before stderr is read; each capture must be ended before the result is
    // returned.
    return {rc, out, testing::internal::GetCapturedStderr()};
}

// Each test starts its own simulated PLC on a local port and addresses it over TCP.
class MemCli : public ::testing::Test {
protected:
    plcsim::PlcSim sim{plcsim::SimConfig{}};
    std::string tcp;

    void SetUp() override {
        sim.Start();
        tcp = "127.0.0.1:" + std::to_string(sim.Port());
    }
    // Prefixes "mem" and adds the --tcp option for the simulator at the end, after the test's own
    // arguments.
    CliResult Mem(std::initializer_list<std::string> args) {
        std::vector<std::string> all{"mem"};
        all.insert(all.end(), args);
        all.insert(all.end(), {"--tcp", tcp});
        return Cli(all);
    }
};

// Bytes are written and printed in memory order whatever the value type; 16 a line.
TEST_F(MemCli, WriteThenReadPrintsMemoryOrderSixteenALine) {
    struct Write {
        const char* type;
        std::uint32_t address;
        std::string hex;
        std::vector<std::uint8_t> memory;  // what lands in memory, in order
    } writes[] = {
        {"byte", 0x30000010, "03 0A 11 2233445566778899AABBCCDDEEFF0011",
         {0x03, 0x0A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00,
          0x11}},
        {"word", 0x30000000, "3412 7856", {0x34, 0x12, 0x78, 0x56}},
    };
    // Each write must exit 0, print nothing, and leave the bytes in the simulator in the order
    // typed, even for the word type.
    for (const Write& w : writes) {
        std::ostringstream address;
        address << "0x" << std::hex << w.address;
        // Spaces between hex digits are ignored, so groups of any even length give the same bytes.
        auto r = Mem({"write", address.str(), w.hex, "--type", w.type});
        ASSERT_EQ(r.rc, 0) << w.type << ": " << r.err;
        EXPECT_EQ(r.out, "") << w.type;
        EXPECT_EQ(sim.Read(w.address, w.memory.size()), w.memory) << w.type;
    }

    // Reading 20 bytes from 0x30000010 covers the 19 written bytes and one untouched byte, which
    // prints as 00; the output does not depend on the type.
    for (const char* type : {"byte", "word", "longword", "float"}) {
        auto r = Mem({"read", "0x30000010", "20", "--type", type});
        ASSERT_EQ(r.rc, 0) << r.err;
        // 16 bytes per line, with each line labelled by its address in hex.
        EXPECT_EQ(r.out,
                  "30000010: 03 0A 11 22 33 44 55 66 77 88 99 AA BB CC DD EE\n"
                  "30000020: FF 00 11 00\n")
            << type;
    }
    // 805306384 is 0x30000010 written in decimal.
    auto decimal = Mem({"read", "805306384", "1"});
    EXPECT_EQ(decimal.out, "30000010: 03\n");
}

TEST_F(MemCli, BitReadAndWrite) {
    // 0x10 has only bit 4 set.
    sim.Write(0x30000005, {0x10});
    auto r = Mem({"bit", "0x30000005", "4"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "1\n");
    // Clearing bit 4 and then setting bit 1 leaves 0x02.
    ASSERT_EQ(Mem({"bit", "0x30000005", "4", "0"}).rc, 0);
    ASSERT_EQ(Mem({"bit", "0x30000005", "1", "1"}).rc, 0);
    EXPECT_EQ(sim.Read(0x30000005, 1), std::vector<std::uint8_t>{0x02});
    // Bit indexes run from 0 to 7 within a byte, so 8 is refused with a device-side error text and
    // exit code 1.
    auto bad = Mem({"bit", "0x30000005", "8"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_EQ(bad.err, "QRSP čtení bitu :\n-> Chybný index 8 bitu.\n");
}

// Device errors give exit code 1 and the connection error text, with its code, on stderr.
TEST_F(MemCli, DeviceErrorsPrintTheConnectionTextAndExit1) {
    sim.AddFault("error:0x59@2");  // the first frame reads the system information
    auto r = Mem({"read", "0x30000000", "4"});
    EXPECT_EQ(r.rc, 1);
    // The first line names a QRSP communication error, and the reason follows after the arrow.
    EXPECT_EQ(r.err.rfind("Chyba při QRSP komunikaci :\n-> ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(kod 0x590A).\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // An address outside the simulated memory is answered with error code 0x0005.
    auto outside = Mem({"read", "0x50000000", "4"});
    EXPECT_EQ(outside.rc, 1);
    EXPECT_NE(outside.err.find("(kod 0x0005)"), std::string::npos);
}

// Every case is refused as bad usage with exit code 2 before any frame reaches the simulator.
TEST_F(MemCli, BadArgumentsExit2WithoutTouchingThePlc) {
    const std::vector<std::vector<std::string>> cases = {
        {"mem", "read", "0x30000000"},
        {"mem", "read", "0x1FFFFFFFF", "4", "--tcp", tcp},
        {"mem", "read", "0x30000000", "-4", "--tcp", tcp},
        {"mem", "read", "0x30000000", "4", "--type", "double", "--tcp", tcp},
        {"mem", "write", "0x30000000", "0A1", "--tcp", tcp},
        {"mem", "write", "0x30000000", "0A 1B 2", "--tcp", tcp},
        {"mem", "write", "0x30000000", "0G", "--tcp", tcp},
        {"mem", "bit", "0x30000000", "1", "2", "--tcp", tcp},
        {"mem", "read", "0x30000000", "4", "--tcp", "127.0.0.1"},
        {"mem", "read", "0x30000000", "4", "--tcp", tcp, "--listen", "5000"},
        {"mem", "read", "0x30000000", "4", "--tcp", tcp, "--station", "32"},
        {"mem", "read", "0x30000000", "4", "--tcp", tcp, "--password", "0x100000"},
        {"mem", "frobnicate"},
    };
    // The frame count is taken before the runs and must be unchanged after all of them.
    const auto before = sim.FramesServed();
    for (const auto& args : cases) {
        auto r = Cli(args);
        EXPECT_EQ(r.rc, 2) << args[1] << " " << (args.size() > 3 ? args[3] : "") << ": " << r.err;
    }
    EXPECT_EQ(sim.FramesServed(), before);
}

// No PLC is attached by USB, and DDE is only available on Windows, so both runs fail with exit
// code 1.
TEST(MemCliKinds, UsbWithoutDeviceAndDdeWithoutWindowsFail) {
    auto usb = Cli({"mem", "read", "0x30000000", "4", "--usb"});
    EXPECT_EQ(usb.rc, 1);
    EXPECT_EQ(usb.err.rfind("spojení s automatem přes USB se nezdařilo: ", 0), 0u) << usb.err;  // no PLC on USB here
    auto dde = Cli({"mem", "read", "0x30000000", "4", "--dde", "vudozu"});
    EXPECT_EQ(dde.rc, 1);
    EXPECT_EQ(dde.err, "spojení přes DDE server 'vudozu' se nezdařilo: Spojení přes DDE server lze použít jen ve Windows\n");
}

// The simulator expects password 31337 and station 5, so the read succeeds only if the saved
// settings are used.
TEST(MemCliSettings, WithoutOptionsTheSettingsFileIsUsed) {
    plcsim::SimConfig config;
    config.password = 31337;
    config.station = 5;
    plcsim::PlcSim sim(config);
    sim.Start();
    sim.Write(0x30000000, {0xAB});
    // The settings are saved into a temporary data folder, where the command then finds them.
    ScopedDataHome home;
    ConnectSettings settings;
    settings.Type = ConnectSettings::TypeTcp;
    settings.tcpIP = "127.0.0.1";
    // The port and service are stored both as text and as numbers, as the settings structure holds
    // them.
    settings.tcpPort = settings.tcpService = std::to_string(sim.Port());
    settings.tcpPortNumber = sim.Port();
    settings.tcpPasswd = "31337";
    settings.tcpPasswdNumber = 31337;
    settings.qrspDev = "5";
    settings.qrspDevNumber = 5;
    CScriptedPrompter prompter;
    // The saved file is what the next run reads, as no connection options are given.
    ASSERT_TRUE(SaveConnectSettings(settings, prompter));
    const auto trace = (home.Base() / "frames.txt").string();
    auto r = Cli({"mem", "read", "0x30000000", "1", "--trace", trace});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "30000000: AB\n");
    // The first outgoing frame carries station 05 from the file.
    EXPECT_EQ(ReadFile(trace).substr(0, 5), "> @05") << "the file's station";
}

// Outgoing frames are marked "> " and incoming ones "< ", one per line.
TEST(MemCliTrace, WritesEveryFrameBothWaysInPlainText) {
    plcsim::SimConfig config;
    config.password = 99;
    plcsim::PlcSim sim(config);
    sim.Start();
    TempDir dir;
    const auto file = (dir / "frames.txt").string();
    auto r = Cli({"mem", "read", "0x30000000", "100", "--tcp", "127.0.0.1:" + std::to_string(sim.Port()),
                  "--password", "99", "--trace", file});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::istringstream lines(ReadFile(file));
    std::vector<std::string> trace;
    for (std::string line; std::getline(lines, line);) trace.push_back(line);
    // Reading 100 bytes takes two frames here, so the trace holds three requests, each followed by
    // its reply.
    ASSERT_EQ(trace.size(), 6u);  // system information, then the two frames of the read
    // The whole request line is compared; replies are compared only on their first 17 characters.
    EXPECT_EQ(trace[0], "> @1F+2E00200000C040#B2");
    EXPECT_EQ(trace[1].substr(0, 17), "< -2E00200000C040");
    EXPECT_EQ(trace[2], "> @1F+2E003000000064#A6");
    EXPECT_EQ(trace[4], "> +2E013000002440#F0");
    EXPECT_EQ(trace[5].substr(0, 17), "< -2E013000002440");
}

}  // namespace
