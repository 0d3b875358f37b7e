// Read-out frame rate of the QRSP client against the in-process simulated PLC over loopback,
// next to a raw blocking-socket ping-pong of the very same frames against the same simulator.
// The client should be limited by the link, not by itself: target ratio >= 80 %.
//
// Run both sides on one CPU:  taskset -c 0 build/bench/bench_qrsp_read


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/ConnectSettings.h"
#include "device/KVDevTcp.h"
#include "device/OpenConnection.h"
#include "device/ValueType.h"
#include "sim/PlcSim.h"
#include "support/Prompter.h"
#include "BenchSupport.h"

using namespace quillon;
using namespace quillon::bench;

namespace {

struct Case {
    const char* name;
    const char* family;
    int deviceType;
    std::uint32_t address;
    std::int32_t count;
    int valueType;
};

// Reads through the client; the first call records the frames it sends.
// The simulator serves one connection at a time, so each run opens its own and times only the read.
class ClientRun {
public:
    ClientRun(plcsim::PlcSim& sim, const Case& c) : sim_(sim), case_(c) {
        Open();
        auto& tcp = static_cast<CKVDevTcp&>(*connection_);
        tcp.SetTrace([this](bool out, std::string_view text) {
            if (out) frames_.emplace_back(text);
        });
        Read();
    }
    const std::vector<std::string>& Frames() const { return frames_; }
    double Read() {
        if (!connection_) Open();
        const auto start = Clock::now();
        if (!connection_->ReadMem(case_.address, case_.count, case_.valueType, false, nullptr))
            throw std::runtime_error(connection_->lastErrorText);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        connection_.reset();
        return seconds;
    }

private:
    void Open() {
        ConnectSettings settings;
        settings.Type = ConnectSettings::TypeTcp;
        settings.tcpIP = "127.0.0.1";
        settings.tcpPortNumber = sim_.Port();
        settings.tcpPort = settings.tcpService = std::to_string(sim_.Port());
        std::string error;
        if (!OpenConnection(error, prompter_, settings, connection_)) throw std::runtime_error(error);
        if (!connection_->RefreshInfo(false, nullptr)) throw std::runtime_error(connection_->lastErrorText);
    }

    plcsim::PlcSim& sim_;
    const Case& case_;
    QuietPrompter prompter_;
    std::unique_ptr<CKVDev> connection_;
    std::vector<std::string> frames_;
};

}  // namespace

int main() {
    const Case cases[] = {
        {"byte, 256 KiB", "ordinary", 50, 0x30000000, 256 * 1024, VtByte},
        {"longword, 256 KiB", "ordinary", 50, 0x30000000, 256 * 1024, VtLongword},
        {"archive flash pages", "A", 65, 0x95000000, 0x3FF00, VtByte},
    };
    constexpr int kRounds = 9;
    std::printf("%-22s %8s %10s %12s %12s %7s\n", "case", "frames", "bytes", "client f/s", "raw f/s", "ratio");
    bool allGood = true;
    for (const auto& c : cases) {
        auto config = plcsim::FamilyConfig(c.family);
        config.deviceType = c.deviceType;
        plcsim::PlcSim sim(config);
        sim.Start();
        ClientRun client(sim, c);
        RawRun raw(sim.Port(), client.Frames());
        raw.Read();  // warm-up
        double clientBest = 1e30, rawBest = 1e30;  // alternate, so that both see the same machine
        for (int round = 0; round < kRounds; ++round) {
            clientBest = std::min(clientBest, client.Read());
            rawBest = std::min(rawBest, raw.Read());
        }
        const auto& frames = client.Frames();
        const double frameCount = static_cast<double>(frames.size());
        const double clientRate = frameCount / clientBest, rawRate = frameCount / rawBest;
        const double ratio = clientRate / rawRate;
        allGood = allGood && ratio >= 0.8;
        std::printf("%-22s %8zu %10d %12.0f %12.0f %6.1f%%\n", c.name, frames.size(), c.count, clientRate, rawRate,
                    ratio * 100);
    }
    std::printf("target: client >= 80 %% of the raw ping-pong%s\n", allGood ? " - met" : " - NOT met");
    return 0;
}
