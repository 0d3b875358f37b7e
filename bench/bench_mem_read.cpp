// End to end: the real `quillon-cli mem read 0x03000000 524288` (8192 frames) against the real
// `quillon-plcsim`, next to a raw ping-pong of the very same frames and replies between two plain
// blocking sockets (a forked server that answers each line with the recorded reply). Everything
// runs on one CPU, as the programs would on a small machine. Target: the programs reach at least
// 70 % of the raw ping-pong's frame rate, process start and connection included.
//
//   build/bench/bench_mem_read [--rounds N] [--cpu N]

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

#ifndef QUILLON_CLI_PATH
#define QUILLON_CLI_PATH "quillon-cli"
#endif
#ifndef QUILLON_PLCSIM_PATH
#define QUILLON_PLCSIM_PATH "quillon-plcsim"
#endif

constexpr const char* kAddress = "0x03000000";
constexpr const char* kCount = "524288";

struct Exchange {
    std::string frame, reply;  // each with its CR
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

// Waits for the child; its CPU time goes to `cpu`. Throws when it failed.
void Reap(pid_t pid, double* cpu = nullptr) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a child process failed");
    if (cpu) *cpu = CpuSeconds(usage);
}

class Simulator {
public:
    Simulator() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = Spawn({QUILLON_PLCSIM_PATH, "--port", "0", "--clock-rate", "0"}, fds[1]);
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        if (line.rfind("ready on ", 0) != 0) throw std::runtime_error("the simulator did not start: " + line);
        port_ = std::stoi(line.substr(9));
    }
    ~Simulator() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    int Port() const { return port_; }

private:
    pid_t pid_ = 0;
    int port_ = 0;
};

// One run of the real client; returns its wall time, its CPU time in `cpu`.
double RunClient(int port, double& cpu, const std::string& trace = {}) {
    std::vector<std::string> args = {QUILLON_CLI_PATH, "mem", "read", "--tcp", "127.0.0.1:" + std::to_string(port)};
    if (!trace.empty()) args.insert(args.end(), {"--trace", trace});
    args.insert(args.end(), {kAddress, kCount});
    const int devNull = open("/dev/null", O_WRONLY);
    const auto start = Clock::now();
    const pid_t pid = Spawn(args, devNull);
    Reap(pid, &cpu);
    const double seconds = Seconds(Clock::now() - start);
    close(devNull);
    return seconds;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<Exchange> RecordExchanges(int port) {
    const std::string trace = "/tmp/quillon-bench-mem-read-" + std::to_string(getpid()) + ".trace";
    double cpu = 0;
    RunClient(port, cpu, trace);
    std::ifstream in(trace);
    std::vector<Exchange> exchanges;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2) continue;
        const std::string text = Unescape(line.substr(2)) + "\r";
        if (line[0] == '>')
            exchanges.push_back({text, {}});
        else if (line[0] == '<' && !exchanges.empty())
            exchanges.back().reply += text;
    }
    std::remove(trace.c_str());
    if (exchanges.size() < 1000) throw std::runtime_error("the trace holds too few frames");
    return exchanges;
}

int Listener(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        throw std::runtime_error("listen");
    port = ntohs(at.sin_port);
    return fd;
}

void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The raw server: a forked process that answers every line with the recorded reply of its frame
// (the client sends the first frame twice: once before its timing starts).
pid_t StartRawServer(const std::vector<Exchange>& exchanges, int rounds, int& port) {
    const int listener = Listener(port);
    const pid_t pid = fork();
    if (pid != 0) {
        close(listener);
        return pid;
    }
    for (int round = 0; round < rounds; ++round) {
        const int fd = accept(listener, nullptr, nullptr);
        NoDelay(fd);
        char buffer[4096];
        std::size_t line = 0;
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\r') continue;
                const std::string& reply = exchanges[(line == 0 ? 0 : line - 1) % exchanges.size()].reply;
                ++line;
                if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != ssize_t(reply.size())) _exit(1);
            }
        }
        close(fd);
    }
    _exit(0);
}

// The raw client against `port`; returns its wall time, its CPU time in `cpu`.
double RunRaw(int port, const std::vector<std::string>& frames, double& cpu) {
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double cpuStart = threadCpu();
    const double seconds = quillon::bench::RawRun(static_cast<std::uint16_t>(port), frames).Read();
    cpu = threadCpu() - cpuStart;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9, cpu = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--cpu") cpu = std::atoi(argv[i + 1]);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) std::perror("sched_setaffinity");  // children inherit it

    try {
        Simulator sim;
        const std::vector<Exchange> exchanges = RecordExchanges(sim.Port());
        std::vector<std::string> frames;
        for (const Exchange& e : exchanges) frames.push_back(e.frame);
        int rawPort = 0;
        const pid_t rawServer = StartRawServer(exchanges, rounds + 1, rawPort);
        double ignored = 0;
        RunRaw(rawPort, frames, ignored);  // warm-up
        double cliBest = 1e30, rawBest = 1e30, cliCpu = 1e30, rawCpu = 1e30, rawSimBest = 1e30;
        for (int round = 0; round < rounds; ++round) {  // alternate, so that both see the same machine
            double c = 0;
            cliBest = std::min(cliBest, RunClient(sim.Port(), c));
            cliCpu = std::min(cliCpu, c);
            rawBest = std::min(rawBest, RunRaw(rawPort, frames, c));
            rawCpu = std::min(rawCpu, c);
        }
        Reap(rawServer);
        // Where the time goes: the raw client against the real simulator.
        for (int round = 0; round < std::min(rounds, 3); ++round) {
            double c = 0;
            rawSimBest = std::min(rawSimBest, RunRaw(sim.Port(), frames, c));
        }

        const double frameCount = double(exchanges.size());
        const double ratio = rawBest / cliBest;
        std::printf("mem read %s %s on CPU %d: %zu frames, best of %d\n", kAddress, kCount, cpu, exchanges.size(),
                    rounds);
        std::printf("  %-40s %9s %10s %14s\n", "", "ms", "frames/s", "CPU us/frame");
        std::printf("  %-40s %9.1f %10.0f %14.2f\n", "raw client <-> raw server", rawBest * 1e3, frameCount / rawBest,
                    rawCpu / frameCount * 1e6);
        std::printf("  %-40s %9.1f %10.0f %14s\n", "raw client <-> quillon-plcsim", rawSimBest * 1e3,
                    frameCount / rawSimBest, "");
        std::printf("  %-40s %9.1f %10.0f %14.2f\n", "quillon-cli <-> quillon-plcsim (whole run)", cliBest * 1e3,
                    frameCount / cliBest, cliCpu / frameCount * 1e6);
        std::printf("ratio (raw time / program time): %.2f, target >= 0.70 - %s\n", ratio,
                    ratio >= 0.7 ? "met" : "NOT met");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_mem_read: %s\n", e.what());
        return 1;
    }
}
