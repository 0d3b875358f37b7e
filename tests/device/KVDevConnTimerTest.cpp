// The keep-alive tick: TCP only, connected only, only after 15 s without a frame exchange.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "FakeQrspDev.h"
#include "SimFixture.h"
#include "device/KVDevConnTimer.h"

using namespace quillon;
using namespace quillon::test;

namespace {

struct FakeTicks : IConnTickSource {
    std::vector<std::pair<int, unsigned>> started;
    std::vector<int> killed;
    bool StartTimer(int id, unsigned periodMs) override {
        started.emplace_back(id, periodMs);
        return true;
    }
    void KillTimer(int id) override { killed.push_back(id); }
};

using KeepAlive = SimConnection;

TEST_F(KeepAlive, ReadsOneByteAfter15SecondsOfSilenceAndNotBefore) {
    CKVDevTcp& dev = Open();
    FakeTicks ticks;
    std::int64_t now = 0;
    {
        _kvdev_conn_timer timer(&dev, &ticks, [&] { return now; });
        EXPECT_EQ(ticks.started, (std::vector<std::pair<int, unsigned>>{{6, 1000}}));
        const std::int64_t idleSince = dev.lastActivity = 1'000'000;
        const auto frames = sim->FramesServed();

        now = idleSince + 14'999;
        _kvdev_conn_timer::OnTick(6);
        EXPECT_EQ(sim->FramesServed(), frames);

        now = idleSince + 15'000;
        _kvdev_conn_timer::OnTick(7);  // not our timer
        EXPECT_EQ(sim->FramesServed(), frames);

        _kvdev_conn_timer::OnTick(6);  // 15 s to the millisecond
        EXPECT_EQ(sim->FramesServed(), frames + 1);
        EXPECT_NE(dev.lastActivity, idleSince);  // the exchange starts the 15 s afresh

        now = dev.lastActivity + 14'999;
        _kvdev_conn_timer::OnTick(6);
        EXPECT_EQ(sim->FramesServed(), frames + 1);
    }
    EXPECT_EQ(ticks.killed, std::vector<int>{6});
    const auto after = sim->FramesServed();
    now = dev.lastActivity + 60'000;
    _kvdev_conn_timer::OnTick(6);  // the scope has ended
    EXPECT_EQ(sim->FramesServed(), after);
}

TEST_F(KeepAlive, NothingOnAClosedConnection) {
    CKVDevTcp& dev = Open();
    sim->AddFault("close@1");
    EXPECT_FALSE(dev.ReadMem(0x30000000, 1, 1, false, nullptr));
    ASSERT_FALSE(dev.IsOpen());
    FakeTicks ticks;
    _kvdev_conn_timer timer(&dev, &ticks, [] { return std::int64_t{1} << 40; });
    const int before = dev.lastError;
    dev.lastError = 0;
    _kvdev_conn_timer::OnTick(6);
    EXPECT_EQ(dev.lastError, 0) << "no read was tried";
    dev.lastError = before;
}

TEST(KeepAliveKinds, OnlyTcpConnectionsAreKeptAlive) {
    CKVDev virtualConnection;
    CFakeQrspDev usb;
    usb.connKind = CKVDev::KindUsb;
    FakeTicks ticks;
    for (CKVDev* dev : {static_cast<CKVDev*>(&virtualConnection), static_cast<CKVDev*>(&usb)}) {
        _kvdev_conn_timer timer(dev, &ticks, [] { return std::int64_t{1} << 40; });
        _kvdev_conn_timer::OnTick(6);
    }
    EXPECT_TRUE(usb.link.sent.empty());
}

// The tick comes from another thread than the task's calls. A tick that met a call in flight
// (here, 50 ms into a call whose first reply is late) used to send its own frame into the
// exchange and break it; now it leaves the call alone, and a call made during a tick waits.
TEST_F(KeepAlive, TickAndCallsNeverInterleave) {
    using namespace std::chrono;
    CKVDevTcp& dev = Open();
    dev.replyTimeoutMs = 2000;
    FakeTicks ticks;
    _kvdev_conn_timer timer(&dev, &ticks, [] { return std::int64_t{1} << 40; });  // always idle

    // A tick that waited for the call would take some 550 ms; one that leaves it alone, none.
    for (int round = 0; round < 5; ++round) {
        sim->AddFault("delay:600@1");
        const auto frames = sim->FramesServed();
        auto call = std::async(std::launch::async, [&] { return dev.ReadMem(0x30000000, 64, 1, false, nullptr) != nullptr; });
        std::this_thread::sleep_for(milliseconds(50));
        const auto tickStart = steady_clock::now();
        _kvdev_conn_timer::OnTick(6);
        EXPECT_LT(steady_clock::now() - tickStart, milliseconds(300)) << "the tick waited for the call";
        ASSERT_TRUE(call.get()) << dev.lastErrorText;
        EXPECT_EQ(sim->FramesServed(), frames + 1) << "the tick sent a frame during the call";
        sim->ClearFaults();
    }

    sim->AddFault("delay:300@1");  // now the tick's own read is slow
    auto tick = std::async(std::launch::async, [] { _kvdev_conn_timer::OnTick(6); });
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(dev.ReadMem(0x30000000, 64, 1, false, nullptr)) << dev.lastErrorText;
    tick.get();
    sim->ClearFaults();
}

}  // namespace
