// The PLC's side of the frames: reads, writes, bits, station addressing, map errors, scrambling.
#include <gtest/gtest.h>

#include <memory>

#include "RawLink.h"
#include "sim/PlcSim.h"
#include "sim/Scrambler.h"

using plcsim::PlcSim;
using plcsim::SimConfig;
using simtest::Frame;
using simtest::RawLink;

namespace {

class ProtocolTest : public ::testing::Test {
protected:
    void Start(SimConfig config = {}) {
        sim = std::make_unique<PlcSim>(config);
        sim->Start();
    }
    std::unique_ptr<PlcSim> sim;
};

TEST_F(ProtocolTest, ByteReadRepliesWithEchoDataAndChecksum) {
    Start();
    sim->Write(0x30000000, {0x03, 0x0A, 0x11, 0xFF});
    RawLink link(sim->Port());
    // The request checksum as the client computes it (the example frame of the protocol).
    EXPECT_EQ(Frame("@1F+2E003000000064"), "@1F+2E003000000064#A6\r");
    EXPECT_EQ(link.Call("@1F+2E003000000044"), "-2E003000000044030A11FF#B1\r");
}

TEST_F(ProtocolTest, ElementsGoMostSignificantByteFirst) {
    Start();
    sim->Write(0x23000010, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
    RawLink link(sim->Port());
    struct Case {
        const char* length;  // size code and element count
        const char* data;
    };
    for (const Case& c :
         {Case{"48", "0102030405060708"}, Case{"84", "0201040306050807"}, Case{"C2", "0403020108070605"}}) {
        const auto reply = link.Call(std::string("+2E0023000010") + c.length);
        EXPECT_EQ(reply, Frame(std::string("-2E0023000010") + c.length + c.data)) << c.length;
    }
    // A length byte with count 0 means 64 elements.
    const auto reply = link.Call("+2E0023000000C0");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), std::string("-2E0023000000C0").size() + 2 * 256 + 4);
}

TEST_F(ProtocolTest, WritesStoreElementsBackInMemoryOrder) {
    Start();
    RawLink link(sim->Port());
    EXPECT_EQ(link.Call("@1F+2F0130000100C211223344AABBCCDD"), Frame("-2F01"));
    EXPECT_EQ(sim->Read(0x30000100, 8),
              (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(link.Call("+2F023000010881BEEF"), Frame("-2F02"));
    EXPECT_EQ(sim->Read(0x30000108, 2), (std::vector<std::uint8_t>{0xEF, 0xBE}));
    // A byte read of what a longword write stored gives memory order; a longword read gives it back.
    EXPECT_EQ(link.Call("+2E033000010044"), Frame("-2E03300001004444332211"));
    EXPECT_EQ(link.Call("+2E0430000100C1"), Frame("-2E0430000100C111223344"));
}

TEST_F(ProtocolTest, BitWriteChangesOneBit) {
    Start();
    sim->Write(0x23000005, {0x81});
    RawLink link(sim->Port());
    EXPECT_EQ(link.Call("@1F+2F00230000050B"), Frame("-2F00"));  // set bit 3
    EXPECT_EQ(sim->Read(0x23000005, 1)[0], 0x89);
    EXPECT_EQ(link.Call("+2F0123000005"
                        "07"),
              Frame("-2F01"));  // clear bit 7
    EXPECT_EQ(sim->Read(0x23000005, 1)[0], 0x09);
    EXPECT_EQ(link.Call("+2F022300000510"), Frame("?2F0257"));  // no such bit command
    EXPECT_EQ(sim->Read(0x23000005, 1)[0], 0x09);
}

TEST_F(ProtocolTest, AnswersItsOwnStationAndStation31Only) {
    SimConfig config;
    config.station = 5;
    Start(config);
    RawLink link(sim->Port());
    EXPECT_EQ(link.Call("@05+2E002000000041"), Frame("-2E00200000004100"));
    EXPECT_EQ(link.Call("+2E012000000041"), Frame("-2E01200000004100"));  // still station 5
    EXPECT_EQ(link.Call("@07+2E002000000041", 300), std::nullopt);
    EXPECT_EQ(link.Call("+2E012000000041", 300), std::nullopt);  // still station 7
    EXPECT_EQ(link.Call("@1F+2E002000000041"), Frame("-2E00200000004100"));
    EXPECT_EQ(sim->FramesServed(), 5u);
}

TEST_F(ProtocolTest, OutOfMapAndMalformedRequestsGetErrorReplies) {
    Start();  // type 49: 0x30000000 holds 0x15250 bytes, no archive flash
    RawLink link(sim->Port());
    struct Case {
        const char* request;
        const char* reply;
    };
    const Case cases[] = {
        {"+2E075000000041", "?2E0759"},      // no such space
        {"+2E0730015248C4", "?2E0759"},      // 16 bytes crossing the end of the space
        {"+2E0795000000C0", "?2E0759"},      // archive flash is absent on this family
        {"+2F073001524F810102", "?2F0759"},  // write crossing the end
        {"+2E0730000000"
         "00",
         "?2E0757"},                           // element size code 0
        {"+2F0730000000C2010203", "?2F0740"},  // fewer data bytes than the length byte says
        {"+2A0730000000", "?2A0757"},          // unknown command
    };
    for (const Case& c : cases) EXPECT_EQ(link.Call(c.request), Frame(c.reply)) << c.request;
    // A checksum that does not match: the frame is not carried out.
    link.SendRaw("+2F0730000000410A#00\r");
    EXPECT_EQ(link.ReadLine(), Frame("?2F0733"));
    EXPECT_EQ(sim->Read(0x30000000, 1)[0], 0);
}

TEST_F(ProtocolTest, SystemInformationDescribesTheDevice) {
    SimConfig config = plcsim::FamilyConfig("A");
    config.deviceNumber = 0x1234;
    Start(config);
    const auto info = sim->Read(0x20000000 + 192, 64);
    auto at = [&](int offset) { return info[offset - 192]; };
    EXPECT_EQ(at(242), 65);
    EXPECT_EQ(at(241), 2);
    EXPECT_EQ(at(204), 0);
    EXPECT_EQ(at(252), 0x12);
    EXPECT_EQ(at(253), 0x34);
    auto label = [&](int high, int low) {
        std::string text;
        for (int o = high; o >= low && at(o) != 0; --o) text += char(at(o));
        return text;
    };
    EXPECT_EQ(label(216, 207), "SIMPLC");
    EXPECT_EQ(label(237, 230), "QUILLON");
    EXPECT_EQ(at(230), 0);
    EXPECT_THROW(sim->Read(0x20000100, 1), std::out_of_range);  // type 65 has 256 bytes here
    EXPECT_NO_THROW(sim->Read(0x95000000 + 0x3FF00 - 256, 256));
    EXPECT_THROW(sim->Read(0x95000000 + 0x3FF00 - 255, 256), std::out_of_range);
}

// The PLC's scrambler against the bytes worked out by hand (the same vectors pin the program's).
TEST(SimScrambler, ScrambledBytesAreTheStoredVectors) {
    const struct {
        std::uint32_t password;
        std::array<std::uint8_t, 4> key;
        std::string plain, scrambled;
    } cases[] = {
        {0, {0, 0, 0, 0}, "@1F+2E003000000064#A6\r", "@1F+2E003000000064#A6\r"},
        {0x8000, {22, 17, 13, 9}, "", ""},
        {0x12345, {23, 8, 26, 5}, "@1F+2E003000000064#A6\r", "W9\\.%M*5$8*5'8*5!<9D!\r"},
        {0x12345, {23, 8, 26, 5}, "-2E00\x80\xff\x1f#9C\r+3", "::_5'\x88\xe5\x1f" "41Y\r<;"},
        {1, {21, 17, 13, 10}, "@1F+2E003000000064#A6\r", "U K!'T=:&!=:%!=:#%.K#\r"},
        {0xFFFFF, {31, 31, 31, 31}, "-2E00\x80\xff\x1f#9C\r+3", "2-Z//\x9f\xe0\x1f<&\\\r4,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plcsim::PasswordKey(c.password), c.key) << c.password;
        plcsim::Scrambler s(c.key);
        std::string text = c.plain;
        s.Apply(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(text, c.scrambled) << c.password;
    }
}

TEST_F(ProtocolTest, PasswordScramblesBothDirections) {
    // Password 0x45: groups 5, 2, 0, 0 -> key 21, 17, 15, 5 (groups below 3 are raised by 4i + 9).
    simtest::TestScrambler check(0x45);
    EXPECT_EQ(check.Apply("@1F+"), "U I.");

    SimConfig config;
    config.password = 0x45;
    Start(config);
    sim->Write(0x30000000, {0x03, 0x0A, 0x11, 0xFF});
    RawLink link(sim->Port(), 0x45);
    EXPECT_EQ(link.Call("@1F+2E003000000044"), "-2E003000000044030A11FF#B1\r");
    EXPECT_EQ(link.Call("+2F013000000041AA"), Frame("-2F01"));
    EXPECT_EQ(sim->Read(0x30000000, 1)[0], 0xAA);

    // The same request in plain text is not understood.
    RawLink plain(sim->Port());
    const auto reply = plain.Call("@1F+2E003000000044", 500);
    EXPECT_FALSE(reply && reply->rfind("-2E", 0) == 0) << *reply;
}

}  // namespace
