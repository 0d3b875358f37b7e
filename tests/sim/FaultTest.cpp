// Scripted faults: what each kind does to a reply, and when faults fire.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "RawLink.h"
#include "sim/PlcSim.h"

using plcsim::PlcSim;
using simtest::Frame;
using simtest::RawLink;

namespace {

const std::string kRequest = "@1F+2E003000000041";  // one byte at 0x30000000, which holds 0xAB
const std::string kReply = Frame("-2E003000000041AB");

// The checksum is the byte sum of the body plus delta, kept to its low 8 bits, written as two
// upper-case hex digits after '#' and ended by a carriage return. A delta of 1 gives the reply the
// "checksum" fault should send.
std::string WithSum(const std::string& body, int delta) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char tail[5];
    std::snprintf(tail, sizeof tail, "#%02X\r", (sum + delta) & 0xFF);
    return body + tail;
}

struct Received {
    std::string text;
    int chunks = 0;
    bool closed = false;
    std::chrono::milliseconds after{0};
};

struct FaultCase {
    const char* fault;
    std::function<void(const Received&)> check;
};

class FaultKindTest : public ::testing::TestWithParam<FaultCase> {};

// The fault is added with "@1", so it shapes only the first frame; unless the link was closed, the
// next frame must get a normal reply.
TEST_P(FaultKindTest, ShapesTheReplyOnceThenServesNormally) {
    PlcSim sim({});
    sim.Start();
    sim.Write(0x30000000, {0xAB});
    sim.AddFault(std::string(GetParam().fault) + "@1");
    RawLink link(sim.Port());

    const auto start = std::chrono::steady_clock::now();
    link.Send(kRequest);
    Received got;
    // The delayed reply gets 600 ms to arrive, twice its 300 ms delay; the other faults get 200
    // ms.
    got.text = link.ReadFor(GetParam().fault == std::string("delay:300") ? 600 : 200);
    got.chunks = link.Chunks();
    got.after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // A timeout of 0 checks for a close without waiting further.
    got.closed = link.PeerClosed(0);
    GetParam().check(got);

    if (!got.closed) {
        EXPECT_EQ(link.Call("+2E013000000041"), Frame("-2E013000000041AB")) << "second frame";
    }
}

// Only A to F are lowered, the only letters that occur in hex digits.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultKindTest,
    ::testing::Values(
        FaultCase{"checksum", [](const Received& r) { EXPECT_EQ(r.text, WithSum("-2E003000000041AB", 1)); }},
        FaultCase{"index", [](const Received& r) { EXPECT_EQ(r.text, Frame("-2EFF3000000041AB")); }},
        FaultCase{"error:0x59", [](const Received& r) { EXPECT_EQ(r.text, Frame("?2E0059")); }},
        FaultCase{"silence", [](const Received& r) { EXPECT_EQ(r.text, ""); }},
        FaultCase{"close",
                  [](const Received& r) {
                      EXPECT_EQ(r.text, "");
                      EXPECT_TRUE(r.closed);
                  }},
        FaultCase{"garbage",
                  [](const Received& r) {
                      ASSERT_FALSE(r.text.empty());
                      EXPECT_EQ(r.text.back(), '\r');
                      // Every byte before the final carriage return must be a control byte or
                      // above 0x7F, so none can be read as protocol text.
                      for (std::size_t i = 0; i + 1 < r.text.size(); ++i) {
                          const auto c = std::uint8_t(r.text[i]);
                          EXPECT_TRUE(c >= 0x80 || c < 0x20)
                              << "byte " << int(c) << " belongs to the protocol";
                      }
                  }},
        FaultCase{"delay:300",
                  [](const Received& r) {
                      EXPECT_EQ(r.text, kReply);
                      EXPECT_GE(r.after.count(), 290);
                  }},
        FaultCase{"star", [](const Received& r) { EXPECT_EQ(r.text, Frame("*2E") + kReply); }},
        FaultCase{"prefix", [](const Received& r) { EXPECT_EQ(r.text, Frame("@1F-2E003000000041AB")); }},
        FaultCase{"lower",
                  [](const Received& r) {
                      // The checksum is that of the upper-case text, which is what the client sums.
                      EXPECT_EQ(r.text, Lower(kReply));
                      EXPECT_EQ(r.text, "-2e003000000041ab#" + Lower(kReply.substr(kReply.size() - 3)));
                  }},
        FaultCase{"split",
                  [](const Received& r) {
                      EXPECT_EQ(r.text, kReply);
                      EXPECT_EQ(r.chunks, 2);
                  }},
        FaultCase{"banner",
                  [](const Received& r) {
                      EXPECT_EQ(r.text, ">QUILLON-PLCSIM\r" + kReply);
                      EXPECT_EQ(r.chunks, 2);  // the '>' line arrives on its own
                  }}),
    [](const auto& info) {
        // The name is cut at ':' because gtest instance names may hold only letters, digits and
        // underscores.
        std::string name = info.param.fault;
        return name.substr(0, name.find(':'));
    });

TEST(FaultScheduleTest, OnceEveryNthAndCountedFromWhenAdded) {
    PlcSim sim({});
    sim.Start();
    RawLink link(sim.Port());
    // Each request carries the next value of a counter masked to 8 bits. A reply of nullopt within
    // 300 ms counts as silence, a '?' reply as an error, and anything else as normal.
    auto ask = [&, index = 0]() mutable {
        char body[32];
        std::snprintf(body, sizeof body, "@1F+2E%02X3000000041", index++ & 0xFF);
        const auto reply = link.Call(body, 300);
        return !reply ? 'S' : (*reply)[0] == '?' ? 'E' : 'N';  // silent, error reply, normal
    };
    // "%2" fires on every second frame, and "@3" fires once, on the third.
    sim.AddFault("error:0x11%2");
    sim.AddFault("silence@3");
    std::string seen;
    for (int i = 0; i < 6; ++i) seen += ask();
    // Frame 3 takes the silence while frames 2, 4 and 6 take the error.
    EXPECT_EQ(seen, "NESENE");  // the silence hits frame 3, the error replies 2, 4, 6

    sim.ClearFaults();
    ask();
    sim.AddFault("error:0x11@2");  // counts from here: the second frame after this
    seen.clear();
    for (int i = 0; i < 3; ++i) seen += ask();
    EXPECT_EQ(seen, "NEN");
    // 6 + 1 + 3 = 10 requests, so the silenced frame is counted as served.
    EXPECT_EQ(sim.FramesServed(), 10u);
}

TEST(FaultSyntaxTest, MalformedFaultsAreRefused) {
    PlcSim sim({});
    for (const char* bad : {"", "nope", "error", "error:0x100", "error:zz", "delay", "delay:-1", "checksum:1",
                            "close@0", "close@", "index%x", "split%0"}) {
        // Each string is rejected with std::invalid_argument: missing or out-of-range arguments,
        // an argument on a kind that takes none, and a count of 0, an empty count or a non-numeric
        // count.
        EXPECT_THROW(sim.AddFault(bad), std::invalid_argument) << '"' << bad << '"';
    }
    for (const char* good : {"error:0x59", "error:89", "delay:0", "close@1", "checksum%3", "lower"}) {
        EXPECT_NO_THROW(sim.AddFault(good)) << good;
    }
    plcsim::SimConfig config;
    // Faults in the config are parsed by Start, so one bad entry makes Start throw
    // std::runtime_error.
    config.faults = {"silence", "bogus@2"};
    PlcSim refused(config);
    EXPECT_THROW(refused.Start(), std::runtime_error);
}

}  // namespace
