// The quillon-plcsim executable: ready line, signals, exit codes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LibraryRules.h"
#include "PlcWire.h"
#include "RawLink.h"
#include "sim/ToolPath.h"

using simtest::Frame;
using simtest::RawLink;
namespace fs = std::filesystem;

namespace {

// The tool as a child process with its stdout and stderr on pipes.
class Tool {
public:
    // Makes two pipes and forks; the child points stdout and stderr at the write ends, closes all
    // four originals and runs the tool, exiting with 127 if execv fails. The parent closes the
    // write ends, so a read sees end of file once the child is gone.
    explicit Tool(std::vector<std::string> args) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::close(out[0]), ::close(err[0]), ::close(out[1]), ::close(err[1]);
            // argv starts with the tool's path, then the arguments, and must end with nullptr for
            // execv.
            std::vector<char*> argv{const_cast<char*>(QUILLON_PLCSIM_PATH)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(QUILLON_PLCSIM_PATH, argv.data());
            ::_exit(127);
        }
        ::close(out[1]), ::close(err[1]);
        out_ = out[0], err_ = err[0];
    }
    // A child that was never reaped is killed with SIGKILL and waited for, so no simulator keeps
    // running after a test.
    ~Tool() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_), ::close(err_);
    }

    // Returns one stdout line without its '\n' and keeps the rest buffered; no value when the time
    // runs out or the pipe closes before a newline.
    std::optional<std::string> StdoutLine(int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto nl = stdout_.find('\n');
            if (nl != std::string::npos) {
                std::string line = stdout_.substr(0, nl);
                stdout_.erase(0, nl + 1);
                return line;
            }
            if (!Drain(out_, stdout_, until)) return std::nullopt;
        }
    }
    void Signal(int sig) { ::kill(pid_, sig); }
    // Exit code, or -1 when the process has not ended in time.
    int Wait(int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        // Polls with WNOHANG every 5 ms instead of blocking, so the wait stays bounded.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped_ = true;
        // After the child ends, both pipes are drained for up to 500 ms in total, so Stdout and
        // Stderr hold the full output.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (Drain(out_, stdout_, end)) {
        }
        while (Drain(err_, stderr_, end)) {
        }
        // Death by a signal is reported as 128 plus the signal number; SIGKILL (9), for example,
        // gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Stdout() const { return stdout_; }
    const std::string& Stderr() const { return stderr_; }

private:
    // Does at most one read; false on timeout, poll error, end of file or read error.
    static bool Drain(int fd, std::string& into, std::chrono::steady_clock::time_point until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        char chunk[1024];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        into.append(chunk, std::size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string stdout_, stderr_;
};

fs::path TempDir() {
    std::string pattern = (fs::temp_directory_path() / "plcsim-tool-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

TEST(ToolTest, ServesUntilSigtermAndSavesItsState) {
    const fs::path dir = TempDir();
    const std::string state = (dir / "plc.state").string();
    // Port 0 leaves the choice of port to the system, and the ready line reports it.
    Tool tool({"--port", "0", "--family", "A", "--station", "5", "--password", "777", "--state", state,
               "--preset", "demo", "--clock-rate", "60"});
    const auto ready = tool.StdoutLine(5000);
    ASSERT_TRUE(ready) << tool.Stderr();
    ASSERT_EQ(ready->rfind("ready on ", 0), 0u) << *ready;
    // The 9 skips "ready on ", which is nine characters.
    const int port = std::stoi(ready->substr(9));
    {
        // The link uses the same password as --password, so its scrambling matches the tool's.
        RawLink link(std::uint16_t(port), 777);
        EXPECT_EQ(link.Call("@05+2E00200000F241"), Frame("-2E00200000F24141"));  // device type 65
        EXPECT_EQ(link.Call("+2F0130000000414C"), Frame("-2F01"));
    }
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(5000), 0) << tool.Stderr();
    // The ready line was already taken by StdoutLine, so an empty rest means the tool printed
    // nothing else.
    EXPECT_EQ(tool.Stdout(), "") << "more than the one ready line";
    std::ifstream in(state);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\n30000000: 4C\n"), std::string::npos) << text.str();
    fs::remove_all(dir);
}

// On a missing or wrong ready line, records a failure and returns 0 instead of throwing.
int PortOf(Tool& tool) {
    const auto ready = tool.StdoutLine(5000);
    if (!ready || ready->rfind("ready on ", 0) != 0) {
        ADD_FAILURE() << ready.value_or("no ready line") << tool.Stderr();
        return 0;
    }
    return std::stoi(ready->substr(9));
}

TEST(ToolTest, TheDemoPresetHasRecordedForDaysAndTheClockRuns) {
    const fs::path dir = TempDir();
    const std::string state = (dir / "demo.state").string();
    std::uint32_t heatRecords = 0;
    {
        Tool tool({"--port", "0", "--preset", "demo", "--clock-start", "2026-06-01 12:00:00", "--clock-rate", "0",
                   "--state", state});
        simtest::PlcWire wire(std::uint16_t(PortOf(tool)));
        const auto ref = wire.Read(0x30000040, 62);
        EXPECT_EQ(ref[16], 2) << "libState";
        EXPECT_EQ(ref[15], 2) << "numArchives";
        // The table address is 0x30000000 plus the 32-bit value at offset 5 plus the 16-bit value
        // at offset 9 of the reference block; each header is 56 bytes, heat first.
        const std::uint32_t table = 0x30000000 + simtest::U32At(ref, 5) + simtest::U16At(ref, 9);
        const simtest::Header heat(wire.Read(table, 56)), rest(wire.Read(table + 56, 56));
        // Three days from 2026-05-29 12:00: every 15 minutes, and hourly with two burst samples.
        EXPECT_EQ(heat.recCounter, 3u * 96 + 1);
        EXPECT_EQ(heat.wrapped, 1u);
        EXPECT_EQ(rest.recCounter, 3u * 24 * 3 + 1);
        EXPECT_EQ(heat.Problems(), "");
        EXPECT_EQ(rest.Problems(), "");
        heatRecords = heat.recCounter;
        tool.Signal(SIGTERM);
        EXPECT_EQ(tool.Wait(5000), 0) << tool.Stderr();
    }
    // The second run loads the saved state with no preset, ten minutes later, at 3600 seconds per
    // second, so 15-minute records come four a second.
    Tool tool({"--port", "0", "--state", state, "--clock-start", "2026-06-01 12:10:00", "--clock-rate", "3600"});
    simtest::PlcWire wire(std::uint16_t(PortOf(tool)));
    const auto ref = wire.Read(0x30000040, 62);
    EXPECT_EQ(ref[16], 2) << "libState after a restart";
    const std::uint32_t table = 0x30000000 + simtest::U32At(ref, 5) + simtest::U16At(ref, 9);
    std::uint32_t now = heatRecords;
    // Polls up to 60 times at 50 ms (3 s); it passes only after more than one new record has
    // arrived.
    for (int i = 0; i < 60 && now <= heatRecords + 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = simtest::Header(wire.Read(table, 56)).recCounter;
    }
    EXPECT_GT(now, heatRecords + 1) << "an hour a second: four records a second";
    fs::remove_all(dir);
}

// Binding to port 0 gets a free port, read back with getsockname; since nothing listens there, the
// tool's connection attempts are refused, and the test checks only the announcement and a clean
// exit on SIGINT.
TEST(ToolTest, DialModeAnnouncesItselfAndStopsOnSigint) {
    // A port that refuses: bound by this test, not listening, so nothing else can answer there.
    const int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    Tool tool({"--connect", target});
    EXPECT_EQ(tool.StdoutLine(5000), "ready, dialing " + target);
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(5000), 0) << tool.Stderr();
    ::close(closed);
}

// Bad arguments must exit with 2 and failures at run time with 1, each with its message on stderr
// and nothing on stdout; the busy socket listens, so the tool cannot listen on that port.
TEST(ToolTest, RefusalsHaveTheirExitCodes) {
    const fs::path dir = TempDir();
    const std::string broken = (dir / "broken.state").string();
    std::ofstream(broken) << "not a state file\n";
    const int busy = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    ::getsockname(busy, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string busyPort = std::to_string(ntohs(a.sin_port));

    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;  // expected in stderr
    };
    const Case cases[] = {
        {{"--port", "x"}, 2, "--port"},
        {{"--station", "32"}, 2, "--station"},
        {{"--password", "1048576"}, 2, "--password"},
        {{"--family", "B"}, 2, "--family"},
        {{"--fault", "checksum@0"}, 2, "bad fault \"checksum@0\""},
        {{"--connect", "localhost"}, 2, "HOST:PORT"},
        {{"--port", "1", "--connect", "localhost:1"}, 2, "excludes"},
        {{"--port", busyPort}, 1, "cannot listen on 127.0.0.1:"},
        {{"--state", broken}, 1, "is broken, line 1"},
        {{"--clock-start", "2026-02-29 00:00:00"}, 2, "--clock-start"},
        {{"--clock-rate", "-1"}, 2, "--clock-rate"},
        {{"--preset", "full"}, 2, "--preset"},
    };
    for (const Case& c : cases) {
        Tool tool(c.args);
        EXPECT_EQ(tool.Wait(5000), c.code) << c.args[0] << ' ' << c.args[1];
        EXPECT_NE(tool.Stderr().find(c.message), std::string::npos) << tool.Stderr();
        EXPECT_EQ(tool.Stdout(), "") << c.args[0];
    }
    // The broken state file must still begin with its original first line after the refusal.
    std::ifstream in(broken);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "not a state file");
    ::close(busy);
    fs::remove_all(dir);
}

}  // namespace
