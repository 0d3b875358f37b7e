// The DDE connection through real DDEML: this program (the client) and quillon-ddesrv.exe (the
// server, relaying to the simulated PLC over QRSP/TCP) under wine. The runner starts both and
// names the server's service in QUILLON_DDE_SERVICE; without it these tests are skipped.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "device/KVDevDde.h"
#include "device/ValueType.h"

using namespace quillon;

namespace {

struct RealDde : ::testing::Test {
    std::string service;
    std::unique_ptr<CKVDevDde> dev;
    void SetUp() override {
        const char* name = std::getenv("QUILLON_DDE_SERVICE");
        if (!name || !*name) GTEST_SKIP() << "no DDE server running (QUILLON_DDE_SERVICE not set)";
        service = name;
        dev = std::make_unique<CKVDevDde>(service);
        std::string error;
        ASSERT_TRUE(dev->Open(error)) << error;
        ASSERT_TRUE(dev->RefreshInfo(false, nullptr)) << dev->lastErrorText;
    }
};

TEST_F(RealDde, AReadOutSizedTransferGoesThroughAndBack) {
    // 3000 bytes: 56 write and 48 read transactions.
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    ASSERT_TRUE(dev->WriteMem(0x30000100, bytes.data(), 3000, VtByte, false, nullptr)) << dev->lastErrorText;
    auto back = dev->ReadMem(0x30000100, 3000, VtByte, false, nullptr);
    ASSERT_TRUE(back) << dev->lastErrorText;
    EXPECT_EQ(std::vector<std::uint8_t>(back.get(), back.get() + 3000), bytes);
}

TEST_F(RealDde, EveryValueTypeKeepsItsValues) {
    const std::uint16_t words[] = {0, 1, 0x1234, 0xFFFF};
    const std::int16_t ints[] = {-32768, -1, 0, 32767};
    const std::uint32_t longwords[] = {0, 0x12345678, 0xFFFFFFFF, 7};
    const std::int32_t longints[] = {-2147483647 - 1, -1, 0, 2147483647};
    const float floats[] = {0.0f, -1.5f, 123.456f, 1e-20f};
    struct Case { int type; const void* data; std::int32_t count; };
    const Case cases[] = {{VtWord, words, 8}, {VtInt, ints, 8}, {VtLongword, longwords, 16},
                          {VtLongint, longints, 16}, {VtFloat, floats, 16}};
    for (const Case& c : cases) {
        const auto* data = static_cast<const std::uint8_t*>(c.data);
        ASSERT_TRUE(dev->WriteMem(0x30002000, data, c.count, c.type, false, nullptr)) << dev->lastErrorText;
        auto back = dev->ReadMem(0x30002000, c.count, c.type, false, nullptr);
        ASSERT_TRUE(back) << dev->lastErrorText;
        EXPECT_EQ(std::vector<std::uint8_t>(back.get(), back.get() + c.count),
                  std::vector<std::uint8_t>(data, data + c.count))
            << "type " << c.type;
    }
    // A float is written with 7 digits, enough to keep every float.
    const std::int32_t words16 = 2 * 50;  // more than one write transaction of words (36)
    std::vector<std::uint8_t> many(words16);
    for (int i = 0; i < words16; ++i) many[i] = static_cast<std::uint8_t>(255 - i);
    ASSERT_TRUE(dev->WriteMem(0x30002100, many.data(), words16, VtWord, false, nullptr)) << dev->lastErrorText;
    auto back = dev->ReadMem(0x30002100, words16, VtWord, false, nullptr);
    ASSERT_TRUE(back) << dev->lastErrorText;
    EXPECT_EQ(std::vector<std::uint8_t>(back.get(), back.get() + words16), many);
}

TEST_F(RealDde, BitsAreSetClearedAndRead) {
    const std::uint8_t zero = 0;
    ASSERT_TRUE(dev->WriteMem(0x30002200, &zero, 1, VtByte, false, nullptr)) << dev->lastErrorText;
    ASSERT_TRUE(dev->WriteBit(0x30002200, 5, 1, false, nullptr)) << dev->lastErrorText;
    ASSERT_TRUE(dev->WriteBit(0x30002200, 0, 1, false, nullptr)) << dev->lastErrorText;
    ASSERT_TRUE(dev->WriteBit(0x30002200, 0, 0, false, nullptr)) << dev->lastErrorText;
    auto byte = dev->ReadMem(0x30002200, 1, VtByte, false, nullptr);
    ASSERT_TRUE(byte) << dev->lastErrorText;
    EXPECT_EQ(byte[0], 0x20);
    int value = -1;
    ASSERT_TRUE(dev->ReadBit(0x30002200, 5, value, false, nullptr)) << dev->lastErrorText;
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(dev->ReadBit(0x30002200, 4, value, false, nullptr)) << dev->lastErrorText;
    EXPECT_EQ(value, 0);
}

TEST_F(RealDde, AnAbortRequestStopsAReadOnAnotherThread) {
    // The read runs on a thread of its own, with its own DDE instance and conversation. This
    // thread keeps its messages running meanwhile, as a window does: opening a conversation
    // asks every DDE window, this thread's too.
    std::atomic<bool> finished{false};
    std::unique_ptr<std::uint8_t[]> data;
    std::thread reader([&] {
        data = dev->ReadMem(0x30000000, 0x4000, VtByte, false, nullptr);
        finished = true;
    });
    while (!finished) {
        dev->abortRequest = 1;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    reader.join();
    EXPECT_FALSE(data);
    EXPECT_EQ(dev->lastErrorText, "Chyba DDEML :\n-> Čtení přerušeno uživatelem.");
    // The connection stays usable.
    EXPECT_TRUE(dev->ReadMem(0x30000000, 4, VtByte, false, nullptr)) << dev->lastErrorText;
}

TEST(RealDdeAbsent, AServiceNobodyOffersGivesTheDdemlText) {
    if (!std::getenv("QUILLON_DDE_SERVICE")) GTEST_SKIP() << "needs a display and DDEML";
    CKVDevDde dev("quillon-nobody");
    std::string error;
    EXPECT_FALSE(dev.Open(error));
    EXPECT_EQ(error, "Chyba spojení s DDE serverem");
    dev.info[242] = 83;
    EXPECT_FALSE(dev.ReadMem(0x30000000, 4, VtByte, false, nullptr));
    EXPECT_EQ(dev.lastErrorText, "Chyba DDEML :\n-> Chyba spojení s DDE serverem.");
}

}  // namespace
