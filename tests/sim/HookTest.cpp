// The seams for later simulator parts: memory hooks and the frame observer.
#include <gtest/gtest.h>

#include <mutex>

#include "RawLink.h"
#include "sim/PlcMemory.h"
#include "sim/PlcSim.h"

using plcsim::PlcSim;
using simtest::Frame;
using simtest::RawLink;

namespace {

// The write hook covers the range in storage addresses, and the read hook sits on one byte; the
// read hook's write is visible in the reply that triggered it.
TEST(HookTest, HooksSeeWireAccessInStorageAddressesAndMayRefreshReads) {
    PlcSim sim({});
    std::vector<std::pair<std::uint32_t, std::size_t>> writes;  // touched on the I/O thread only
    int reads = 0;
    sim.AddMemoryHook(
        {0x01000000, 0x0100FFFF, nullptr, [&](std::uint32_t address, std::size_t count, plcsim::PlcMemory&) {
             writes.emplace_back(address, count);
         }});
    sim.AddMemoryHook({0x30000010, 0x30000010,
                       [&](std::uint32_t, std::size_t, plcsim::PlcMemory& memory) {
                           const std::uint8_t b = std::uint8_t(++reads);
                           memory.Write(0x30000010, &b, 1);
                       },
                       nullptr});
    // The observer runs on the server's thread while the results are read here after Stop, so the
    // list is guarded by a mutex.
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> frames;
    sim.SetFrameObserver([&](const std::string& request, const std::string& reply) {
        std::lock_guard lock(m);
        frames.emplace_back(request, reply);
    });
    sim.Start();
    RawLink link(sim.Port());

    // Length 0x4F is byte size with count 15, so the read covers 0x30000000..0x3000000E and stops
    // one byte short of the hooked 0x30000010.
    EXPECT_EQ(link.Call("@1F+2E00300000004F"), Frame("-2E00300000004F" + std::string(30, '0')));
    EXPECT_EQ(reads, 0) << "a read that ends before the watched byte";
    // Size code C2 is two longwords from 0x3000000C, so the read covers 0x10. The hook stores 1
    // there first, and the second longword comes back most significant byte first as 00000001.
    EXPECT_EQ(link.Call("+2E013000000CC2"), Frame("-2E013000000CC20000000000000001"));
    EXPECT_EQ(link.Call("+2E023000001041"), Frame("-2E02300000104102"));

    const std::string page(512, '5');
    link.Call("+33030207");
    link.Call("+330401C100" + page);
    link.Call("+3305008B1005");
    // The malformed +34 ends the sequence, so the well-formed +34 after it is refused too, and no
    // write reaches the hook.
    EXPECT_EQ(link.Call("+3406020217 70"), Frame("?340657"));  // refused, and the sequence with it
    EXPECT_EQ(link.Call("+340702021770"), Frame("?340763"));
    EXPECT_TRUE(writes.empty());
    link.Call("+33080207");
    link.Call("+330901C100" + page);
    link.Call("+330A008B1005");
    EXPECT_EQ(link.Call("+340B02021770"), Frame("-340B"));
    EXPECT_EQ(writes, (std::vector<std::pair<std::uint32_t, std::size_t>>{{0x01000500, 256}}));

    sim.Stop();
    // Twelve frames were sent: 3 reads, 5 in the failed page sequence and 4 in the good one. The
    // observer gets the request with its checksum but without the carriage return.
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[0].first, "@1F+2E00300000004F#B6");
    EXPECT_EQ(frames[2].second, Frame("-2E02300000104102"));
}

TEST(HookTest, AFailingHookGivesAnInternalErrorReplyAndServingGoesOn) {
    PlcSim sim({});
    sim.AddMemoryHook(
        {0x30000100, 0x30000100,
         [](std::uint32_t, std::size_t, plcsim::PlcMemory&) { throw std::runtime_error("hook"); }, nullptr});
    sim.SetFrameObserver(
        [](const std::string&, const std::string&) { throw std::runtime_error("observer"); });
    sim.Start();
    RawLink link(sim.Port());
    // The throwing read hook turns this read into an error reply. The throwing observer, called on
    // every frame, does not stop the next read from being served.
    EXPECT_EQ(link.Call("@1F+2E003000010041"), Frame("?2E0056"));
    EXPECT_EQ(link.Call("+2E013000000041"), Frame("-2E01300000004100"));
}

}  // namespace
