// The TCP connection against the simulated PLC on 127.0.0.1: reads, writes, bits, scrambling,
// and every scripted fault ending with its code and the connection in the right state.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "SimFixture.h"
#include "device/QrspErrorText.h"
#include "device/ValueType.h"

using namespace quillon;
using namespace quillon::test;
using Clock = std::chrono::steady_clock;

namespace {

// Each byte is i * 31 + seed + i / 256, kept to 8 bits; for seed 7 the image starts 7, 38, 69,
// 100. Without the i >> 8 term the image would repeat every 256 bytes, because 256 * 31 is a
// multiple of 256; with it, byte 256 is 8 where byte 0 is 7. Different seeds give different images
// of the same length.
std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed = 7) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 8));
    return v;
}

// A null read result becomes an empty vector, so a failed read compares unequal to any non-empty
// image instead of being dereferenced.
std::vector<std::uint8_t> Bytes(const std::unique_ptr<std::uint8_t[]>& p, std::size_t n) {
    return p ? std::vector<std::uint8_t>(p.get(), p.get() + n) : std::vector<std::uint8_t>{};
}

using TcpSim = SimConnection;

// The same 1000-byte image is read as every value type, and every read must return the bytes in
// memory order, so no type may reorder them.
TEST_F(TcpSim, ReadsAndWritesInEveryTypeKeepMemoryOrder) {
    CKVDevTcp& dev = Open();
    EXPECT_EQ(prompter.statusTexts, (std::vector<std::string>{"spojování...", ""}));
    EXPECT_EQ(prompter.progressStates.front().high, 4000u);
    EXPECT_FALSE(prompter.progressStates.back().error);

    const auto image = Pattern(1000);
    sim->Write(0x30000100, image);
    for (int type : {VtByte, VtWord, VtInt, VtLongword, VtLongint, VtFloat}) {
        auto data = dev.ReadMem(0x30000100, 1000, type, false, nullptr);
        EXPECT_EQ(Bytes(data, 1000), image) << type << ": " << dev.lastErrorText;
    }
    // On a little-endian host these two longwords lie in memory as 44 33 22 11 and D0 C0 B0 A0,
    // which is exactly what the simulator must hold afterwards.
    std::uint32_t longwords[2] = {0x11223344, 0xA0B0C0D0};
    ASSERT_TRUE(dev.WriteMem(0x23000010, reinterpret_cast<std::uint8_t*>(longwords), 8, VtLongword, false, nullptr))
        << dev.lastErrorText;
    EXPECT_EQ(sim->Read(0x23000010, 8),
              (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0}));
    // A second image with another seed, so bytes left over from the first image cannot pass for
    // it.
    const auto block = Pattern(300, 3);
    ASSERT_TRUE(dev.WriteMem(0x30001000, block.data(), 300, VtByte, false, nullptr)) << dev.lastErrorText;
    EXPECT_EQ(sim->Read(0x30001000, 300), block);
}

TEST_F(TcpSim, BitsReadAndWrite) {
    CKVDevTcp& dev = Open();
    // 0x81 has bits 7 and 0 set. Setting bit 3 and clearing bit 0 turns it into 0x80 | 0x08 =
    // 0x88.
    sim->Write(0x30000040, {0x81});
    int value = -1;
    ASSERT_TRUE(dev.ReadBit(0x30000040, 7, value, false, nullptr)) << dev.lastErrorText;
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(dev.WriteBit(0x30000040, 3, 1, false, nullptr)) << dev.lastErrorText;
    ASSERT_TRUE(dev.WriteBit(0x30000040, 0, 0, false, nullptr)) << dev.lastErrorText;
    EXPECT_EQ(sim->Read(0x30000040, 1), std::vector<std::uint8_t>{0x88});
}

TEST_F(TcpSim, MemoryMapErrorsComeFromThePlcOrFromUs) {
    CKVDevTcp& dev = Open();
    EXPECT_FALSE(dev.ReadMem(0x30015250 - 4, 8, VtByte, false, nullptr));  // our map: beyond the space
    EXPECT_EQ(dev.lastError, 6);
    // A refusal by the memory map costs nothing on the link: the connection stays open.
    EXPECT_TRUE(dev.IsOpen());
    // The same start with 4 bytes ends exactly at 0x30015250, so the limit is exclusive and
    // 0x3001524F is the last byte that can be read.
    EXPECT_TRUE(dev.ReadMem(0x30015250 - 4, 4, VtByte, false, nullptr)) << dev.lastErrorText;
}

// Built by hand without the fixture, because the fixture's SetUp starts a default simulator and
// this test needs the configuration from FamilyConfig.
TEST(TcpSimFamilyA, ArchiveFlashPagesReadBackAsWritten) {
    auto config = plcsim::FamilyConfig("A");
    plcsim::PlcSim sim(config);
    sim.Start();
    CScriptedPrompter prompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    ASSERT_TRUE(OpenConnection(error, prompter, TcpClientSettings(sim.Port()), connection)) << error;
    ASSERT_TRUE(connection->RefreshInfo(false, nullptr)) << connection->lastErrorText;
    // These are the values the refresh must have read from this simulator's system information.
    EXPECT_EQ(connection->info[242], 65);
    EXPECT_EQ(connection->info[241], 2);
    // 0x800 is 2048 bytes in one call, so the read must come back whole across however many frames
    // it takes.
    const auto image = Pattern(0x800, 11);
    sim.Write(0x95001000, image);
    auto data = connection->ReadMem(0x95001000, 0x800, VtByte, false, nullptr);
    EXPECT_EQ(Bytes(data, 0x800), image) << connection->lastErrorText;

    const auto page = Pattern(0x100, 5);
    ASSERT_TRUE(connection->WriteMem(0x01000200, page.data(), 0x100, VtByte, false, nullptr))
        << connection->lastErrorText;
    EXPECT_EQ(sim.Read(0x01000200, 0x100), page);
}

TEST(TcpSimPassword, ScrambledBothWaysWithTheSamePassword) {
    plcsim::SimConfig config;
    config.password = 0x5A5A5;
    plcsim::PlcSim sim(config);
    sim.Start();
    sim.Write(0x30000000, Pattern(600));
    // The simulator scrambles with 0x5A5A5. The same password reads; a password that differs only
    // in the lowest bit does not, and neither does 0, so both ends must use the same key.
    for (auto [password, works] : {std::pair{0x5A5A5u, true}, {0x5A5A6u, false}, {0u, false}}) {
        CScriptedPrompter prompter;
        std::unique_ptr<CKVDev> connection;
        std::string error;
        ASSERT_TRUE(OpenConnection(error, prompter, TcpClientSettings(sim.Port(), password), connection)) << error;
        // A short reply time-out keeps any failing case that ends by waiting for a reply short.
        static_cast<CKVDevTcp&>(*connection).replyTimeoutMs = 300;
        // Set by hand, because no RefreshInfo runs on these connections before the read.
        connection->info[242] = 49;
        auto data = connection->ReadMem(0x30000000, 600, VtByte, false, nullptr);
        EXPECT_EQ(data != nullptr, works) << password << ": " << connection->lastErrorText;
        if (works) {
            EXPECT_EQ(Bytes(data, 600), Pattern(600));
        }
    }
}

// One scripted fault: the text passed to AddFault, the code the read must end with (0 when the
// read must succeed), and whether the link is still open afterwards.
struct FaultCase {
    const char* fault;
    int error;          // 0: the read succeeds
    bool staysOpen;
};

TEST_F(TcpSim, EveryFaultEndsWithItsCodeAndTheRightState) {
    // A sub-code in an error fault comes back in the high byte with 0x0A below it: error:0x59
    // gives 0x590A and error:0x11 gives 0x110A. Only silence and close leave the link shut, and
    // both end with 18.
    const FaultCase cases[] = {
        {"checksum@2", 8, true},
        {"index@2", 12, true},
        {"error:0x59@2", 0x590A, true},
        {"error:0x11@1", 0x110A, true},
        {"garbage@2", 7, true},
        {"silence@2", 18, false},
        {"close@2", 18, false},
        {"delay:100@2", 0, true},
        {"star@2", 0, true},
        {"prefix@2", 0, true},
        {"lower@2", 0, true},
        {"split%1", 0, true},
        {"banner@2", 0, true},
    };
    const auto image = Pattern(300);
    sim->Write(0x30000000, image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Every case opens a new connection, because the closing faults leave the previous one
        // shut.
        CKVDevTcp& dev = Open();
        sim->ClearFaults();
        // The fault is added only after Open, so the exchanges made while opening and in
        // RefreshInfo run without it.
        sim->AddFault(c.fault);
        auto start = Clock::now();
        auto data = dev.ReadMem(0x30000000, 300, VtByte, false, nullptr);
        // With replyTimeoutMs at 400 from Open, even the silent faults must end within 1500 ms.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
        if (c.error == 0) {
            EXPECT_EQ(Bytes(data, 300), image) << dev.lastErrorText;
        } else {
            EXPECT_FALSE(data);
            EXPECT_EQ(dev.lastError, c.error);
            EXPECT_EQ(dev.lastErrorText, QrspErrorText(c.error));
        }
        EXPECT_EQ(dev.IsOpen(), c.staysOpen);
        sim->ClearFaults();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let a late reply arrive; it gets drained
        // A short read on the same connection: an open link must answer again, and a closed one
        // must fail.
        auto again = dev.ReadMem(0x30000000, 4, VtByte, false, nullptr);
        if (c.staysOpen) {
            EXPECT_TRUE(again) << dev.lastErrorText;
        } else {
            EXPECT_FALSE(again);
            EXPECT_EQ(dev.lastError, 18);  // no reconnection: it stays closed
        }
    }
}

// The reply time-out as a PLC needs it (nothing shortens it here): a silent PLC ends the call
// after 3000 ms, the deadline closing the connection.
TEST_F(TcpSim, ASilentPlcEndsTheCallAfterThreeSeconds) {
    // Opened without the fixture's Open, so replyTimeoutMs keeps the connection's own value; that
    // is why the bounds are 3000 and 3500 ms.
    std::string error;
    ASSERT_TRUE(OpenConnection(error, prompter, TcpClientSettings(sim->Port()), connection)) << error;
    sim->AddFault("silence@1");
    const auto start = Clock::now();
    EXPECT_FALSE(connection->ReadMem(0x20000000, 4, VtByte, false, nullptr));  // in every memory map
    const auto took = Clock::now() - start;
    EXPECT_EQ(connection->lastError, 18);
    EXPECT_GE(took, std::chrono::milliseconds(3000));
    EXPECT_LT(took, std::chrono::milliseconds(3500));
}

TEST_F(TcpSim, ErrorReplyTextIsShownOnceWithTheSubCode) {
    CKVDevTcp& dev = Open();
    sim->AddFault("error:0x59@1");
    // With the flag true and the prompter passed in, the read reports its error itself. The
    // prompter must then hold exactly one message, equal to lastErrorText.
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, true, &prompter));
    EXPECT_EQ(dev.lastError, 0x590A);
    EXPECT_EQ(prompter.MessageTexts(), std::vector<std::string>{dev.lastErrorText});
}

// A stop leaves a reply on its way; the very next call must not take it for its own.
TEST_F(TcpSim, TheCallAfterAStopStartsClean) {
    // Two ways of being stopped in the middle of a reply: a reply delayed by 300 ms and stopped
    // after 50 ms, and a split reply stopped after 1 ms, when part of it may already have arrived.
    for (const char* fault : {"delay:300@1", "split@1"}) {
        CKVDevTcp& dev = Open();
        sim->AddFault(fault);
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::string(fault) == "split@1" ? 1 : 50));
            dev.abortRequest = 1;
        });
        // The result is not checked. Whether the stop ended the read or the read finished first,
        // the calls that follow must work.
        dev.ReadMem(0x30000000, 64, VtByte, false, nullptr);
        stopper.join();
        sim->ClearFaults();
        // Write bit 3 and read it back. If either call took a leftover reply for its own, the
        // read-back would not give 1.
        EXPECT_TRUE(dev.WriteBit(0x30000010, 3, 1, false, nullptr)) << fault << ": " << dev.lastErrorText;
        int bit = 0;
        EXPECT_TRUE(dev.ReadBit(0x30000010, 3, bit, false, nullptr)) << fault << ": " << dev.lastErrorText;
        EXPECT_EQ(bit, 1) << fault;
    }
}

// A stop ends a long transfer within a few frames, whether it comes as the connection's stop
// request or from the progress window; the link stays usable. (Every frame is delayed by 40 ms:
// the whole transfer, 256 frames, would take over 10 s.)
TEST_F(TcpSim, AStopEndsALongTransferQuickly) {
    CKVDevTcp& dev = Open();
    dev.replyTimeoutMs = 3000;
    for (const bool fromWindow : {false, true}) {
        sim->AddFault("delay:40");
        const std::uint64_t before = sim->FramesServed();
        std::thread stopper;
        // Starts a thread that raises the given flag after 300 ms and keeps it in stopper, which
        // is joined after the call. Each pass calls it once, either directly or from
        // onProgressStart.
        auto stopLater = [&](std::atomic<int>& flag) {
            stopper = std::thread([&flag] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                flag = 1;
            });
        };
        // Only ReadMemProgress uses the prompter, so in the first pass this hook stays unused and
        // the stop comes through abortRequest.
        prompter.onProgressStart = [&](CDlgProgressParam& p) { stopLater(p.cancel); };
        const auto start = Clock::now();
        bool ok;
        if (fromWindow) {
            ok = dev.ReadMemProgress("čtení...", 0x30000000, 0x4000, VtByte, false, &prompter) != nullptr;
        } else {
            stopLater(dev.abortRequest);
            ok = dev.ReadMem(0x30000000, 0x4000, VtByte, false, nullptr) != nullptr;
        }
        const auto took = Clock::now() - start;
        stopper.join();
        EXPECT_FALSE(ok) << fromWindow;
        // Both kinds of stop must end with 19 and put abortRequest back to 0, so a stop does not
        // carry over into the next call.
        EXPECT_EQ(dev.lastError, 19) << fromWindow;
        EXPECT_EQ(dev.abortRequest.load(), 0) << fromWindow;
        EXPECT_LT(took, std::chrono::milliseconds(300 + 2000)) << fromWindow;
        // At 40 ms a frame, the 300 ms before the stop account for about 8 frames, so the stop
        // must take effect within a few more frames.
        EXPECT_LT(sim->FramesServed() - before, 20u) << fromWindow;
        EXPECT_TRUE(dev.IsOpen()) << fromWindow << ": a stop is no link failure";

        sim->ClearFaults();
        // At once: the reply still on its way when the stop came is waited for and thrown away.
        EXPECT_TRUE(dev.ReadMem(0x30000000, 16, VtByte, false, nullptr)) << dev.lastErrorText;
    }
}

// The receive waits in the kernel a slice at a time while a stop may come: a stop during a long
// wait for one reply ends the call within that slice, and the simulator's held-back reply does
// not hold up its shutdown.
TEST_F(TcpSim, AStopDuringALongWaitForAReplyIsSeenWithinASlice) {
    CKVDevTcp& dev = Open();
    // With a 5000 ms time-out and a reply held back for 4000 ms, only the stop can end the call
    // within these bounds.
    dev.replyTimeoutMs = 5000;
    sim->AddFault("delay:4000@1");
    std::atomic<Clock::time_point> stoppedAt{};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stoppedAt = Clock::now();
        dev.abortRequest = 1;
    });
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    const auto ended = Clock::now();
    stopper.join();
    EXPECT_EQ(dev.lastError, 19);
    EXPECT_LT(ended - stoppedAt.load(), std::chrono::milliseconds(50 + 100));  // a slice and scheduling
    EXPECT_TRUE(dev.IsOpen());
    const auto stopping = Clock::now();
    // Stop must return within a second, even though the simulator still holds a reply it was due
    // to send after 4000 ms.
    sim->Stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(1000));
}

TEST_F(TcpSim, ActivityIsRecordedAfterEveryExchange) {
    CKVDevTcp& dev = Open();
    const std::int64_t opened = dev.lastActivity;
    EXPECT_GT(opened, 0);
    // The 5 ms sleep makes sure the clock has moved on, so a read that records its activity leaves
    // a larger value than the opening did.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_GT(dev.lastActivity, opened);
    EXPECT_EQ(dev.host, "127.0.0.1");
    EXPECT_EQ(dev.service, std::to_string(sim->Port()));
}

}  // namespace
