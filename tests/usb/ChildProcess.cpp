/*
 * Runs a program in a forked child with stdout and stderr on pipes, stdin on /dev/null and extra
 * environment variables, and gathers its output into two strings as it arrives. Pump is the only
 * reader: StdoutLine calls it until a whole line is buffered, and Wait calls it while polling for
 * the child's end and then drains what is left. The destructor ends a child that Wait has not
 * reaped, and RunProgram chains construction, Wait and both outputs.
 */
#include "ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace quillon::test {

CChildProcess::CChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    // In the child, all four original pipe ends are closed, so only the copies on descriptors 1
    // and 2 keep the write ends open.
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]), ::close(err[0]), ::close(out[1]), ::close(err[1]);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);  // no terminal to ask
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // argv[0] is the program path and the list ends with nullptr as execv requires; a failed
        // exec exits with 127.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]), ::close(err[1]);
    out_ = out[0], err_ = err[0];
}

CChildProcess::~CChildProcess() {
    if (pid_ > 0 && !reaped_) {
        // Asked first, so that a simulator removes its test bed; killed when it does not end.
        ::kill(pid_, SIGTERM);
        // Wait sets reaped_ when it succeeds and returns -1 only on timeout.
        if (Wait(std::chrono::seconds(3)) < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ::close(out_), ::close(err_);
}

bool CChildProcess::Pump(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // The remaining time is rounded down to milliseconds; a deadline that has passed returns false
    // without polling.
    if (left.count() <= 0 || ::poll(p, 2, int(left.count())) <= 0) return false;
    bool any = false;
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
        // POLLHUP is included so the last bytes of a closed pipe are still read; a read of 0 adds
        // nothing, so the call returns false.
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = ::read(p[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            (i == 0 ? stdout_ : stderr_).append(chunk, std::size_t(n));
            any = true;
        }
    }
    return any;
}

std::optional<std::string> CChildProcess::StdoutLine(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // lineStart_ marks the first unread byte; stdout_ keeps everything for Stdout(), and a
        // final line without '\n' is never returned.
        const auto nl = stdout_.find('\n', lineStart_);
        if (nl != std::string::npos) {
            std::string line = stdout_.substr(lineStart_, nl - lineStart_);
            lineStart_ = nl + 1;
            return line;
        }
        if (!Pump(until)) return std::nullopt;
    }
}

void CChildProcess::Signal(int sig) {
    if (!reaped_) ::kill(pid_, sig);
}

int CChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() > until) return -1;
        // The short pump keeps the pipes drained; the 1 ms sleep stops a busy loop once both pipes
        // are closed and poll returns at once.
        if (!Pump(std::chrono::steady_clock::now() + std::chrono::milliseconds(5)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reaped_ = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (Pump(end)) {
    }
    // For example, a child ended by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, std::chrono::milliseconds limit) {
    CChildProcess child(program, args, env);
    RunResult r;
    // On timeout the code is -1 and the outputs are copied before the destructor kills the child.
    r.code = child.Wait(limit);
    r.out = child.Stdout();
    r.err = child.Stderr();
    return r;
}

}  // namespace quillon::test
