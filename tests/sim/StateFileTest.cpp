// The memory image kept across runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/PlcSim.h"

using plcsim::PlcSim;
using plcsim::SimConfig;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh directory under the system temp folder, with the simulator's state file
// path set inside it; the file itself does not exist until the simulator saves.
class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plcsim-state-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why it gets pattern.data(); if it fails,
        // the test stops here before config is used.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        config.stateFile = (dir / "plc.state").string();
    }
    // Removing the whole directory also takes away the state file and any temporary file left next
    // to it.
    void TearDown() override { fs::remove_all(dir); }
    std::string FileText() const {
        std::ifstream in(config.stateFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    SimConfig config;
};

// Saves once in mid-run, writes more, and lets destruction save again; then restarts from that
// file with a different device number.
TEST_F(StateFileTest, MemorySurvivesARestart) {
    {
        PlcSim sim(config);
        sim.Start();  // no file yet: fresh memory
        EXPECT_EQ(sim.Read(0x30000000, 4), std::vector<std::uint8_t>(4, 0));
        sim.Write(0x30000000, {0x03, 0x0A, 0x11});
        sim.Write(0x9409FFFE, {0xAA, 0xBB});  // the last bytes of 0x04000000, through its page alias
        sim.SaveState();
        // The expected line stops at 0x11, with no zero bytes after the three that were written.
        EXPECT_NE(FileText().find("\n30000000: 03 0A 11\n"), std::string::npos) << FileText();
        sim.Write(0x23000010, {0x7F});
    }  // stopping saves again
    // rfind with position 0 returning 0 means the file begins with the header line.
    EXPECT_EQ(FileText().rfind("quillon-plcsim state 1\n", 0), 0u);
    // 0x0409FFFE sits in the 16-byte line that starts at 0x0409FFF0, at offsets 14 and 15, so
    // fourteen zero bytes come before AA BB.
    EXPECT_NE(FileText().find("\n0409FFF0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AA BB\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(config.stateFile + ".tmp"));

    config.deviceNumber = 77;
    PlcSim sim(config);
    sim.Start();
    EXPECT_EQ(sim.Read(0x30000000, 4), (std::vector<std::uint8_t>{0x03, 0x0A, 0x11, 0x00}));
    EXPECT_EQ(sim.Read(0x0409FFFE, 2), (std::vector<std::uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(sim.Read(0x23000010, 1)[0], 0x7F);
    // The device number comes from the configuration given to the restarted simulator, not from
    // the loaded image.
    EXPECT_EQ(sim.Read(0x20000000 + 253, 1)[0], 77);  // the configuration, not the file, names the device
}

TEST_F(StateFileTest, BrokenFileIsRefusedAndLeftAlone) {
    const std::string header = "quillon-plcsim state 1\n";
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"not a state file", "PK\x03\x04 something else\n", "line 1"},
        {"cut short", header + "30000000: 01 02\n", "without \"end\""},
        {"bad byte", header + "30000000: 01 0G\nend\n", "line 2"},
        {"outside the map", header + "# comment\n50000000: 01\nend\n", "line 3"},
        {"past a space's end", header + "3001524F: 01 02\nend\n", "line 2"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        { std::ofstream(config.stateFile, std::ios::binary) << c.text; }
        {
            PlcSim sim(config);
            try {
                sim.Start();
                // Reached only when Start did not throw.
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const std::runtime_error& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find(config.stateFile), std::string::npos) << message;
                EXPECT_NE(message.find(c.line), std::string::npos) << c.what << ": " << message;
            }
        }
        // Checked after the simulator is destroyed, so neither the failed Start nor the destructor
        // may have rewritten the file.
        EXPECT_EQ(FileText(), c.text) << c.what << ": the file was changed";
    }
}

}  // namespace
