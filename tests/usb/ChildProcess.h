#pragma once
// A program run as a child process with extra environment, its output captured, and a time
// limit after which it is killed: no test leaves a process behind.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

class CChildProcess {
public:
    CChildProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {});
    ~CChildProcess();  // ends the child when it is still running (SIGTERM, then SIGKILL)
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // The next line of stdout, or nothing when none came in time (or the child ended).
    std::optional<std::string> StdoutLine(std::chrono::milliseconds limit);
    void Signal(int sig);
    // The exit code (128 + signal when killed); -1 when it did not end in time.
    int Wait(std::chrono::milliseconds limit);
    const std::string& Stdout() const { return stdout_; }
    const std::string& Stderr() const { return stderr_; }

private:
    bool Pump(std::chrono::steady_clock::time_point until);

    int pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string stdout_, stderr_;
    std::size_t lineStart_ = 0;
};

struct RunResult {
    int code = -1;
    std::string out, err;
};

// Runs a program to its end (killed after `limit`).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {},
                     std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace quillon::test
