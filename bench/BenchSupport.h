#pragma once
// Shared by the benchmarks: a prompter that shows nothing, and a raw blocking-socket ping-pong
// of given frames against the simulated PLC, the baseline the client is measured against.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/PlcSim.h"
#include "testsupport/NullPrompter.h"

namespace quillon::bench {

using Clock = std::chrono::steady_clock;

// Nothing to show in a benchmark.
class QuietPrompter : public test::CNullPrompter {
public:
    MessageAnswer Message(MsgKind kind, const std::string& text, const std::string&, const std::string*,
                          const std::string*, const std::string&, bool) override {
        if (kind == MsgKind::Error || kind == MsgKind::Warning) std::fprintf(stderr, "%s\n", text.c_str());
        return {1, true};
    }
};

// The same frames over a plain blocking socket to 127.0.0.1:`port`: send one, read until its
// reply's CR, next. The first frame goes once more before the timing starts, as a client's opening.
class RawRun {
public:
    RawRun(std::uint16_t port, const std::vector<std::string>& frames) : port_(port), frames_(frames) {}
    double Read() {
        Connect();
        Exchange(frames_.front());  // the simulator has taken the connection: like the client's opening
        const auto start = Clock::now();
        for (const auto& frame : frames_) Exchange(frame);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ::close(fd_);
        return seconds;
    }

private:
    void Exchange(const std::string& frame) {
        if (::send(fd_, frame.data(), frame.size(), 0) != static_cast<ssize_t>(frame.size()))
            throw std::runtime_error("send");
        for (bool done = false; !done;) {
            const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
            if (n <= 0) throw std::runtime_error("recv");
            done = buffer_[n - 1] == '\r' || buffer_[n - 1] == '\n';
        }
    }
    void Connect() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port_);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) throw std::runtime_error("connect");
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    std::uint16_t port_;
    const std::vector<std::string>& frames_;
    int fd_ = -1;
    char buffer_[4096];
};

}  // namespace quillon::bench
