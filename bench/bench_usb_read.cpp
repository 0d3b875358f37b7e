// Read-out frame rate of the QRSP client over USB (hidapi, feature reports) against the
// simulated PLC presented as a hidraw device by umockdev, next to a raw hidapi feature-report
// ping-pong of the very same frames with the same device in the same run. The transport must add
// no sleeps and no extra reports: the ratio should be close to 100 %.
//
// Run it on one CPU:  taskset -c 0 build/bench/bench_usb_read
// It starts quillon-plcsim --usb for each case and runs its measuring half as a child process
// with umockdev's preload library (a process that serves the device must not be preloaded).

#include <hidapi.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "device/ConnectSettings.h"
#include "device/KVDevUsb.h"
#include "device/OpenConnection.h"
#include "device/ValueType.h"
#include "sim/ToolPath.h"

using namespace quillon;
using namespace quillon::bench;

namespace {

struct Case {
    const char* name;
    const char* family;
    std::uint32_t address;
    std::int32_t count;
    int valueType;
};
const Case kCases[] = {
    {"byte, 64 KiB", "ordinary", 0x30000000, 64 * 1024, VtByte},
    {"longword, 64 KiB", "ordinary", 0x30000000, 64 * 1024, VtLongword},
    {"archive flash pages", "A", 0x95000000, 0x10000, VtByte},
};
constexpr int kRounds = 5;

// The client: each run opens the device anew (enumeration and identification are not timed).
class ClientRun {
public:
    explicit ClientRun(const Case& c) : case_(c) {
        Open();
        static_cast<CKVDevUsb&>(*connection_).SetTrace([this](bool out, std::string_view text) {
            if (out) frames_.emplace_back(text);
        });
        Read();
    }
    const std::vector<std::string>& Frames() const { return frames_; }
    const std::string& Path() const { return path_; }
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
        ConnectSettings settings = ConnectSettings::StartupDefaults();
        settings.Type = ConnectSettings::TypeUsb;
        std::string error;
        if (!OpenConnection(error, prompter_, settings, connection_)) throw std::runtime_error(error);
        path_ = static_cast<CKVDevUsb&>(*connection_).Path();
        if (!connection_->RefreshInfo(false, nullptr)) throw std::runtime_error(connection_->lastErrorText);
    }

    const Case& case_;
    QuietPrompter prompter_;
    std::unique_ptr<CKVDev> connection_;
    std::vector<std::string> frames_;
    std::string path_;
};

// The same frames straight through hidapi: set the frame 64 characters a report, then get
// reports until the reply's line end.
class RawRun {
public:
    RawRun(std::string path, const std::vector<std::string>& frames) : path_(std::move(path)), frames_(frames) {}
    double Read() {
        hid_device* device = hid_open_path(path_.c_str());
        if (!device) throw std::runtime_error("hid_open_path " + path_);
        const auto start = Clock::now();
        for (const auto& frame : frames_) Exchange(device, frame);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        hid_close(device);
        return seconds;
    }

private:
    void Exchange(hid_device* device, const std::string& frame) {
        unsigned char report[65];
        for (std::size_t at = 0; at < frame.size(); at += 64) {
            std::memset(report, 0, sizeof report);
            const std::size_t n = std::min<std::size_t>(64, frame.size() - at);
            std::memcpy(report + 1, frame.data() + at, n);
            if (hid_send_feature_report(device, report, sizeof report) < 0) throw std::runtime_error("set");
        }
        for (bool done = false; !done;) {
            std::memset(report, 0, sizeof report);
            if (hid_get_feature_report(device, report, sizeof report) < 0) throw std::runtime_error("get");
            for (int i = 1; i < 65 && report[i]; ++i) done = done || report[i] == '\r' || report[i] == '\n';
        }
    }
    std::string path_;
    const std::vector<std::string>& frames_;
};

// The measuring half, run under the preload.
int Measure(const Case& c) {
    if (hid_init() != 0) throw std::runtime_error("hid_init");
    ClientRun client(c);
    RawRun raw(client.Path(), client.Frames());
    raw.Read();  // warm-up
    double clientBest = 1e30, rawBest = 1e30;  // alternate, so that both see the same machine
    for (int round = 0; round < kRounds; ++round) {
        clientBest = std::min(clientBest, client.Read());
        rawBest = std::min(rawBest, raw.Read());
    }
    const double frames = static_cast<double>(client.Frames().size());
    const double clientRate = frames / clientBest, rawRate = frames / rawBest;
    std::printf("%-22s %8zu %10d %12.0f %12.0f %6.1f%%\n", c.name, client.Frames().size(), c.count, clientRate,
                rawRate, clientRate / rawRate * 100);
    std::fflush(stdout);
    return clientRate / rawRate >= 0.9 ? 0 : 3;
}

// Starts the simulated PLC as a USB device and runs the measuring half against it.
int RunCase(int index, const char* self, const char* preload) {
    const Case& c = kCases[index];
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t sim = ::fork();
    if (sim == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]), ::close(out[1]);
        ::execl(QUILLON_PLCSIM_PATH, QUILLON_PLCSIM_PATH, "--usb", "--family", c.family, "--clock-rate", "0",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    std::string dir;
    char line[4096];
    while (std::fgets(line, sizeof line, lines)) {
        std::string text(line);
        if (text.rfind("UMOCKDEV_DIR=", 0) == 0) dir = text.substr(13, text.find_last_not_of("\r\n") - 12);
        if (text.find("ready") != std::string::npos) break;
    }
    int rc = 1;
    if (!dir.empty()) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("UMOCKDEV_DIR", dir.c_str(), 1);
            ::setenv("LD_PRELOAD", preload, 1);
            const std::string arg = std::to_string(index);
            ::execl(self, self, "--measure", arg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    std::fclose(lines);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--measure") return Measure(kCases[std::atoi(argv[2])]);
        const char* preload = "libumockdev-preload.so.0";
        std::printf("%-22s %8s %10s %12s %12s %7s\n", "case", "frames", "bytes", "client f/s", "raw f/s", "ratio");
        std::fflush(stdout);
        bool allGood = true;
        for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
            const int rc = RunCase(i, "/proc/self/exe", preload);
            if (rc != 0 && rc != 3) return rc;
            allGood = allGood && rc == 0;
        }
        std::printf("target: client >= 90 %% of the raw feature-report ping-pong%s\n", allGood ? " - met" : " - NOT met");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_usb_read: %s\n", e.what());
        return 1;
    }
}
