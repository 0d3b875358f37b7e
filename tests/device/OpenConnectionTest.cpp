// Opening a TCP connection: client mode (refused, time-out, bad service) and listen mode
// (accept deadline, port in use, the PLC dialling in), with the status line and progress bar.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "SimFixture.h"
#include "device/AsioInclude.h"
#include "device/ValueType.h"
#include "support/SystemErrorText.h"

using namespace quillon;
using namespace quillon::test;
using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A port on 127.0.0.1 that refuses connections for as long as this object lives: a socket is
// bound to it but does not listen, so no other test can take the port meanwhile.
struct ClosedPort {
    // Owns the socket that holds the port, so the port stays reserved until the object is
    // destroyed.
    asio::io_context io;
    tcp::socket socket{io};
    ClosedPort() {
        socket.open(tcp::v4());
        // Port 0 lets the system choose a free port; Port() reads back the one it chose.
        socket.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    }
    std::uint16_t Port() const { return socket.local_endpoint().port(); }
};

// A port on 127.0.0.1 that nobody listened on a moment ago; another program may take it before
// it is used, so a test that listens on it tries again with another one.
std::uint16_t FreePort() {
    // The acceptor is destroyed on return, which closes it and frees the port before the caller
    // uses it.
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

// Drives a connection that is still opening until the predicate holds or the limit passes,
// alternating Poll and Wait(300); the caller must check the outcome itself, because this returns
// the same way on success, failure and time-out.
template <class Done>
void PollUntil(CKVDevTcp& dev, Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
        dev.Poll();
        dev.Wait(300);
    }
}

// A refused connection must fail well under a second and leave the full trace on the prompter: one
// status text, a progress bar that starts at 0 of 4000 without error and ends at 4000 with the
// error flag.
TEST(OpenConnectionTcp, RefusedConnectionFailsWithTheSystemTextAndTheErrorBar) {
    CScriptedPrompter prompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    const auto start = Clock::now();
    ClosedPort closed;
    EXPECT_FALSE(OpenConnection(error, prompter, TcpClientSettings(closed.Port()), connection));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(error, SystemErrorText(ECONNREFUSED));
    EXPECT_EQ(prompter.statusTexts, std::vector<std::string>{"spojování..."});
    ASSERT_GE(prompter.progressStates.size(), 2u);
    EXPECT_EQ(prompter.progressStates.front().high, 4000u);
    EXPECT_EQ(prompter.progressStates.front().pos, 0u);
    EXPECT_FALSE(prompter.progressStates.front().error);
    EXPECT_EQ(prompter.progressStates.back().pos, 4000u);
    EXPECT_TRUE(prompter.progressStates.back().error);
    // Even on failure a TCP connection object is handed back, closed, and later calls on it fail
    // with code 18 instead of touching the socket.
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->connKind, CKVDev::KindTcp);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_FALSE(connection->ReadMem(0x20000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(connection->lastError, 18);
}

TEST(OpenConnectionTcp, ServiceThatCannotBeResolvedFailsAtOnce) {
    CScriptedPrompter prompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    // Port 1 never matters here: the service name fails to resolve before any connect is tried.
    auto settings = TcpClientSettings(1);
    settings.tcpService = "no-such-service-name";
    EXPECT_FALSE(OpenConnection(error, prompter, settings, connection));
    // Only a non-empty text is checked, since the wording of a resolver failure differs between
    // systems.
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(prompter.progressStates.back().error);
}

TEST(OpenConnectionTcp, ConnectTimesOutWhenThePeerNeverAnswers) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    asio::io_context io;
    // A backlog of 0 keeps the queue as short as the kernel allows, so a few connections that are
    // never accepted fill it.
    tcp::acceptor full(io);
    full.open(tcp::v4());
    full.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    full.listen(0);
    std::vector<std::unique_ptr<CKVDevTcp>> fillers;  // connected, never accepted
    std::string error;
    const std::string port = std::to_string(full.local_endpoint().port());
    // Up to 8 fillers connect with a 150 ms deadline; the first one that does not open shows that
    // the queue is full, and the loop stops there.
    for (int i = 0; i < 8; ++i) {
        auto probe = std::make_unique<CKVDevTcp>();
        ASSERT_TRUE(probe->Connect("127.0.0.1", port, 150, error));
        PollUntil(*probe, [&] { return probe->IsOpen() || probe->HasFailed(); }, std::chrono::milliseconds(1000));
        // A filler that did not open is not kept; only connected ones are held so that they go on
        // occupying the queue.
        if (!probe->IsOpen()) break;
        fillers.push_back(std::move(probe));
    }
    CKVDevTcp dev;
    // With a 250 ms deadline, the bounds below allow 50 ms of timer slack below it and a wide
    // margin above it for a loaded machine.
    ASSERT_TRUE(dev.Connect("127.0.0.1", port, 250, error));
    const auto start = Clock::now();
    PollUntil(dev, [&] { return dev.IsOpen() || dev.HasFailed(); }, std::chrono::milliseconds(2000));
    const auto took = Clock::now() - start;
    // Some kernels accept one more connection than the backlog; then no time-out can be provoked,
    // and the test is skipped.
    if (dev.IsOpen()) GTEST_SKIP() << "this kernel answered a connection beyond the full accept queue";
    EXPECT_TRUE(dev.HasFailed());
    EXPECT_FALSE(dev.IsOpen());
    EXPECT_EQ(dev.SocketErrorText(), SystemErrorText(ETIMEDOUT));
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST(OpenConnectionTcp, ListenGivesUpAtTheAcceptDeadline) {
    CKVDevTcp dev;
    std::string error;
    // Port 0 asks the system to choose a port; ListenPort must then report the chosen one, not 0.
    ASSERT_TRUE(dev.Listen(0, 250, error, "127.0.0.1")) << error;
    EXPECT_NE(dev.ListenPort(), 0);
    const auto start = Clock::now();
    PollUntil(dev, [&] { return dev.IsOpen() || dev.HasFailed(); }, std::chrono::milliseconds(2000));
    const auto took = Clock::now() - start;
    EXPECT_TRUE(dev.HasFailed());
    EXPECT_EQ(dev.SocketErrorText(), SystemErrorText(ETIMEDOUT));
    // The deadline is 250 ms; the 240 ms lower bound leaves 10 ms of slack for timer rounding.
    EXPECT_GE(took, std::chrono::milliseconds(240));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

// The accept deadline as the opening sets it (nothing shortens it here): 7000 ms.
TEST(OpenConnectionTcp, ListenModeWithNoPlcGivesUpAfterSevenSeconds) {
    // The port is free only at the moment FreePort returns, so losing it to another program ends
    // in a skip rather than a failure.
    auto settings = TcpClientSettings(FreePort());
    settings.tcpListenMode = 1;
    CScriptedPrompter prompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    const auto start = Clock::now();
    const bool opened = OpenConnection(error, prompter, settings, connection, "127.0.0.1");
    const auto took = Clock::now() - start;
    if (!opened && error == SystemErrorText(EADDRINUSE)) GTEST_SKIP() << "another program took the port";
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, SystemErrorText(ETIMEDOUT));
    // No PLC dials in, so the opening must wait out the whole 7000 ms deadline and return within
    // 700 ms after it.
    EXPECT_GE(took, std::chrono::milliseconds(7000));
    EXPECT_LT(took, std::chrono::milliseconds(7700));
}

TEST(OpenConnectionTcp, ListenOnAPortInUseFailsAtOnce) {
    asio::io_context io;
    // The acceptor keeps the port bound and listening for the whole test, so Listen on the same
    // address must fail immediately with the system's address-in-use text.
    tcp::acceptor busy(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    CKVDevTcp dev;
    std::string error;
    EXPECT_FALSE(dev.Listen(busy.local_endpoint().port(), 250, error, "127.0.0.1"));
    EXPECT_EQ(error, SystemErrorText(EADDRINUSE));
}

// Here the simulated PLC dials out to the program's listening port, which reverses the usual
// direction of the connection.
TEST(OpenConnectionTcp, ListenModeTakesThePlcThatDialsIn) {
    // The port is known only once it is free; when another program took it meanwhile, another.
    for (int attempt = 0;; ++attempt) {
        const std::uint16_t port = FreePort();
        plcsim::SimConfig config;
        config.connectHost = "127.0.0.1";
        config.connectPort = port;
        // The PLC is given the same password, 4242, that is passed to the settings below.
        config.password = 4242;
        plcsim::PlcSim sim(config);
        sim.Start();
        sim.Write(0x30000000, {1, 2, 3, 4});

        auto settings = TcpClientSettings(port, 4242);
        settings.tcpListenMode = 1;
        settings.tcpIP.clear();  // not used in listen mode
        CScriptedPrompter prompter;
        std::unique_ptr<CKVDev> connection;
        std::string error;
        const bool opened = OpenConnection(error, prompter, settings, connection, "127.0.0.1");
        // Losing a race for the port is retried with a new one, at most five times; after that the
        // failure is reported like any other.
        if (!opened && error == SystemErrorText(EADDRINUSE) && attempt < 5) continue;
        ASSERT_TRUE(opened) << error;
        auto& tcp = dynamic_cast<CKVDevTcp&>(*connection);
        EXPECT_EQ(tcp.listenPort, port);
        // In listen mode no host is stored, because the peer connected in.
        EXPECT_TRUE(tcp.host.empty());
        // The progress bar range is 7000, the listen-mode accept deadline, where the client mode
        // above uses 4000.
        EXPECT_EQ(prompter.progressStates.front().high, 7000u);
        EXPECT_EQ(prompter.statusTexts.back(), "");
        // RefreshInfo runs before the read, which is the order a real session follows after
        // opening.
        ASSERT_TRUE(connection->RefreshInfo(false, nullptr)) << connection->lastErrorText;
        auto data = connection->ReadMem(0x30000000, 4, VtLongword, false, nullptr);
        ASSERT_TRUE(data) << connection->lastErrorText;
        EXPECT_EQ(std::vector<std::uint8_t>(data.get(), data.get() + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        break;
    }
}

TEST(OpenConnectionTcp, AStopRequestEndsTheWaitForThePlc) {
    // Listen mode waits 7 s for a PLC that never dials in; closing the program must not.
    auto settings = TcpClientSettings(FreePort());
    settings.tcpListenMode = 1;
    CScriptedPrompter prompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    std::atomic<int> stop{0};
    // The second thread raises the flag 200 ms in, while OpenConnection is waiting for the PLC;
    // the atomic makes the write visible to the waiting loop.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = 1;
    });
    const auto start = Clock::now();
    const bool opened = OpenConnection(error, prompter, settings, connection, "127.0.0.1", nullptr, &stop);
    const auto took = Clock::now() - start;
    closer.join();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, kOpeningStoppedText);
    // Stopping 200 ms in must end the opening within 1 s instead of after the full deadline.
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

// The DDE type and unrecognised types, including an out-of-range 17, fail with fixed texts; the
// DDE case has its own text, and the others share one.
TEST(OpenConnectionKinds, DdeWithoutWindowsAndUnknownKindsAreRefused) {
    const std::pair<int, const char*> cases[] = {
        {ConnectSettings::TypeDde, "Spojení přes DDE server lze použít jen ve Windows"},
        {ConnectSettings::TypeNone, "Chybné nastavení spojení."},
        {17, "Chybné nastavení spojení."},
    };
    for (auto [type, text] : cases) {
        ConnectSettings settings;
        settings.Type = type;
        CScriptedPrompter prompter;
        std::unique_ptr<CKVDev> connection;
        std::string error;
        EXPECT_FALSE(OpenConnection(error, prompter, settings, connection));
        EXPECT_EQ(error, text);
        // Unlike a failed TCP opening, these create no connection object at all.
        EXPECT_FALSE(connection);
    }
}

}  // namespace
