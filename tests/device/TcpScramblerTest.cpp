// Scrambling with the connection password.

#include <gtest/gtest.h>

#include <string>

#include "device/TcpScrambler.h"

using namespace quillon;

namespace {

using Key = std::array<std::uint8_t, 4>;

TEST(TcpScrambler, KeyFromThePassword) {
    const struct {
        std::uint32_t password;
        Key key;
    } cases[] = {
        {0, {0, 0, 0, 0}},                                   // off
        {0x8000, {1 + 12 + 9, 0 + 8 + 9, 0 + 4 + 9, 0 + 9}},  // zero groups never give 0, 1 or 2
        {2 | (1 << 5) | (0 << 10) | (31u << 15), {31, 0 + 8 + 9, 1 + 4 + 9, 2 + 9}},
        {3 | (4 << 5) | (5 << 10) | (6u << 15), {6, 5, 4, 3}},
        {0xFFFFF, {31, 31, 31, 31}},
    };
    for (const auto& c : cases) {
        CTcpScrambler s;
        s.SetPassword(c.password);
        EXPECT_EQ(s.Key(), c.key) << c.password;
        for (auto k : s.Key()) EXPECT_TRUE(c.password == 0 || (k >= 3 && k <= 31)) << c.password;
    }
}

// Worked out by hand from the key and the XOR rule: printable characters change in their low five
// bits, bytes from 0x80 in their low seven, control characters not at all; CR starts the key again.
TEST(TcpScrambler, ScrambledBytesAreTheStoredVectors) {
    const struct {
        std::uint32_t password;
        Key key;
        std::string plain, scrambled;
    } cases[] = {
        {0x12345, {23, 8, 26, 5}, "@1F+2E003000000064#A6\r", "W9\\.%M*5$8*5'8*5!<9D!\r"},
        {0x12345, {23, 8, 26, 5}, "-2E00\x80\xff\x1f#9C\r+3", "::_5'\x88\xe5\x1f" "41Y\r<;"},
        {1, {21, 17, 13, 10}, "@1F+2E003000000064#A6\r", "U K!'T=:&!=:%!=:#%.K#\r"},
        {0xFFFFF, {31, 31, 31, 31}, "-2E00\x80\xff\x1f#9C\r+3", "2-Z//\x9f\xe0\x1f<&\\\r4,"},
    };
    for (const auto& c : cases) {
        CTcpScrambler s;
        s.SetPassword(c.password);
        EXPECT_EQ(s.Key(), c.key) << c.password;
        std::string text = c.plain;
        s.Outgoing(text.data(), text.size());
        EXPECT_EQ(text, c.scrambled) << c.password;
        s.Reset();
        s.Incoming(text.data(), text.size());
        EXPECT_EQ(text, c.plain) << c.password;
    }
}

TEST(TcpScrambler, PasswordZeroLeavesTheTextAlone) {
    CTcpScrambler s;
    s.SetPassword(0);
    std::string text = "@1F+2E003000000064#A6\r";
    s.Outgoing(text.data(), text.size());
    EXPECT_EQ(text, "@1F+2E003000000064#A6\r");
    EXPECT_FALSE(s.Active());
}

TEST(TcpScrambler, TwiceFromTheSamePositionGivesTheTextBack) {
    CTcpScrambler s;
    s.SetPassword(0xBEEF5);
    const std::string plain = std::string("-2E00300000\x01\x1f\x7f\x80\xff") + "#9C\r+33\ntail";
    std::string text = plain;
    unsigned position = 0;
    s.Apply(text.data(), text.size(), position);
    EXPECT_NE(text, plain);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        auto p = static_cast<unsigned char>(plain[i]), t = static_cast<unsigned char>(text[i]);
        if (p < 0x20) EXPECT_EQ(t, p) << i;                      // control characters untouched
        else if (p < 0x80) EXPECT_TRUE(t >= 0x20 && t < 0x80) << i;
        else EXPECT_GE(t, 0x80) << i;
    }
    position = 0;
    s.Apply(text.data(), text.size(), position);
    EXPECT_EQ(text, plain);
}

TEST(TcpScrambler, AReplySplitOverTwoReadsIsUnscrambledLikeOne) {
    CTcpScrambler plc, pc;
    plc.SetPassword(777);
    pc.SetPassword(777);
    const std::string replies = "-2E0030000000440A0B0C0D#7B\r*2E12#9F\r-2E01#33\r";
    for (std::size_t cut = 0; cut <= replies.size(); ++cut) {
        std::string wire = replies;
        plc.Reset();
        plc.Outgoing(wire.data(), wire.size());
        pc.Reset();
        pc.Incoming(wire.data(), cut);
        pc.Incoming(wire.data() + cut, wire.size() - cut);
        EXPECT_EQ(wire, replies) << "cut at " << cut;
    }
}

TEST(TcpScrambler, EachFrameStartsAtKeyPositionZero) {
    CTcpScrambler s;
    s.SetPassword(0x12345);
    std::string one = "+2E013000002440#F0\r", two = one;
    std::string both = "@1F\r" + one;  // a first frame of another length before it
    s.Outgoing(both.data(), both.size());
    s.Reset();
    s.Outgoing(two.data(), two.size());
    EXPECT_EQ(both.substr(4), two);
}

}  // namespace
