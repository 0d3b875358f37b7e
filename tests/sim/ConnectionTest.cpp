// Connections: one client at a time, dialing Quillon's listen mode, bind failures.
#include <gtest/gtest.h>

#include <thread>

#include "RawLink.h"
#include "sim/PlcSim.h"

using plcsim::PlcSim;
using plcsim::SimConfig;
using simtest::Frame;
using simtest::RawLink;

namespace {

const std::string kRequest = "@1F+2E002000000041";
const std::string kReply = Frame("-2E00200000004100");

// A listening socket on 127.0.0.1 standing in for Quillon's listen mode.
class Listener {
public:
    // Without `listening`, the port is bound (nobody else can take it) but refuses until Listen().
    explicit Listener(bool listening = true) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            throw std::runtime_error("cannot bind");
        }
        port_ = ntohs(a.sin_port);
        if (listening) Listen();
    }
    void Listen() {
        if (::listen(fd_, 4) != 0) throw std::runtime_error("cannot listen");
    }
    ~Listener() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }
    // The accepted socket, or -1 when nobody dials in within the time.
    int Accept(int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return -1;
        return ::accept(fd_, nullptr, nullptr);
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(ConnectionTest, NewClientReplacesTheOldOne) {
    PlcSim sim({});
    sim.Start();
    RawLink first(sim.Port());
    EXPECT_EQ(first.Call(kRequest), kReply);
    RawLink second(sim.Port());
    EXPECT_TRUE(first.PeerClosed(2000));
    EXPECT_EQ(second.Call(kRequest), kReply);
    EXPECT_EQ(sim.Connections(), 2u);
}

TEST(ConnectionTest, DialsUntilQuillonListensAndAgainAfterAClose) {
    Listener quillon(false);  // Quillon's port, not listening yet
    const std::uint16_t port = quillon.Port();
    SimConfig config;
    config.connectHost = "127.0.0.1";
    config.connectPort = port;
    config.password = 0x12345;
    PlcSim sim(config);
    sim.Start();
    EXPECT_EQ(sim.Port(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few refused attempts

    quillon.Listen();
    {
        RawLink link(RawLink::Adopt{quillon.Accept(3000)}, 0x12345);
        EXPECT_EQ(link.Call(kRequest), kReply);
    }
    const int again = quillon.Accept(3000);
    ASSERT_GE(again, 0) << "no second dial after the connection was closed";
    RawLink link(RawLink::Adopt{again}, 0x12345);
    EXPECT_EQ(link.Call(kRequest), kReply);
    EXPECT_EQ(sim.Connections(), 2u);
}

TEST(ConnectionTest, BindFailureIsReportedByStart) {
    Listener taken;
    SimConfig config;
    config.port = taken.Port();
    PlcSim sim(config);
    try {
        sim.Start();
        FAIL() << "started on a port in use";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot listen on 127.0.0.1:" + std::to_string(taken.Port())),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
