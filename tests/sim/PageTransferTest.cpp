// Page transfers in the spaces 0x91..0x95: the four-frame read and write sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "RawLink.h"
#include "sim/PlcSim.h"

using plcsim::PlcSim;
using plcsim::SimConfig;
using simtest::Frame;
using simtest::RawLink;

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char two[3];
    for (auto b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

std::string Hex2(unsigned v) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", v & 0xFF);
    return two;
}

std::vector<std::uint8_t> Pattern(int seed) {
    std::vector<std::uint8_t> page(256);
    for (int i = 0; i < 256; ++i) page[i] = std::uint8_t(i * 7 + seed);
    return page;
}

struct PageCase {
    const char* family;
    std::uint32_t pageAddress;  // as the client names it
    std::uint32_t storage;      // where the bytes live
    std::uint8_t p, h;          // page selector and bits 8-15 of the offset
    const char* number;         // the +34 number of a write: 6000 or 7998
};

class PageTransferTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTransferTest, WriteThenReadAPage) {
    const PageCase& c = GetParam();
    PlcSim sim(plcsim::FamilyConfig(c.family));
    sim.Start();
    RawLink link(sim.Port());
    const std::string ph = Hex2(c.p) + Hex2(c.h);

    const auto written = Pattern(1);
    EXPECT_EQ(link.Call("@1F+33000207"), Frame("-3300"));
    EXPECT_EQ(link.Call("+330101C100" + Hex(written)), Frame("-3301"));
    EXPECT_EQ(link.Call("+3302008B" + ph), Frame("-3302"));
    EXPECT_EQ(link.Call(std::string("+34030202") + c.number), Frame("-3403"));
    EXPECT_EQ(sim.Read(c.storage, 256), written);
    EXPECT_EQ(sim.Read(c.pageAddress, 256), written);

    const auto stored = Pattern(2);
    sim.Write(c.storage, stored);
    EXPECT_EQ(link.Call("@1F+33000207"), Frame("-3300"));
    EXPECT_EQ(link.Call("+3301008A" + ph), Frame("-3301"));
    EXPECT_EQ(link.Call("+3402020207D0"), Frame("-3402"));
    EXPECT_EQ(link.Call("+3303FFC000"), Frame("-330300C0" + Hex(stored)));
}

INSTANTIATE_TEST_SUITE_P(Spaces, PageTransferTest,
                         ::testing::Values(PageCase{"A", 0x95010300, 0x95010300, 0xF1, 0x03, "1F3E"},
                                           PageCase{"ordinary", 0x91000500, 0x01000500, 0x10, 0x05, "1770"},
                                           PageCase{"ordinary", 0x92031200, 0x02031200, 0x23, 0x12, "1770"},
                                           PageCase{"ordinary", 0x930B0000, 0x030B0000, 0x4B, 0x00, "1770"},
                                           PageCase{"ordinary", 0x9409FF00, 0x0409FF00, 0x89, 0xFF, "1770"}),
                         [](const auto& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "x%08X", info.param.pageAddress);
                             return std::string(name);
                         });

TEST(PageSequenceTest, StepsOutOfOrderAreRefused) {
    PlcSim sim(plcsim::FamilyConfig("A"));
    sim.Start();
    RawLink link(sim.Port());
    const std::string page = Hex(Pattern(3));
    // Each row: the frames sent (without index) and the reply body expected for the last one.
    struct Case {
        std::vector<std::string> frames;
        const char* lastReply;
    };
    const Case cases[] = {
        {{"008BF000"}, "?33%s63"},                           // select for write, nothing loaded
        {{"0207", "008BF000"}, "?33%s63"},                   // select for write, page not loaded
        {{"0207", "01C100" + page, "008AF000"}, "?33%s64"},  // read select after loading
        {{"0207", "008AF000", "FFC000"}, "?33%s64"},         // fetch before +34
        {{"0207", "01C100" + page, "008BF000", "#020217 70"}, "?34%s63"},  // 6000 is not the flash's number
        {{"0207", "008AF3FF"}, "?33%s59"},                                 // past the end of the flash
        {{"0207", "008AE000"}, "?33%s59"},                                 // no space has selector 0xE0
        {{"0207", "0099"}, "?33%s57"},                                     // no such step
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string sent;
        for (const std::string& f : c.frames) {
            const bool is34 = f[0] == '#';
            std::string fields = is34 ? f.substr(1) : f;
            std::erase(fields, ' ');
            sent = is34 ? "34" : "33";
            const auto reply = link.Call("+" + sent + Hex2(index) + fields);
            ASSERT_TRUE(reply) << "no reply to " << f;
            if (&f == &c.frames.back()) {
                char expected[32];
                std::snprintf(expected, sizeof expected, c.lastReply, Hex2(index).c_str());
                EXPECT_EQ(*reply, Frame(expected)) << "frames up to " << f;
            } else {
                EXPECT_EQ((*reply)[0], '-') << f;
            }
            ++index;
        }
    }
    // The flash is untouched and a correct sequence still works afterwards.
    EXPECT_EQ(sim.Read(0x95000000, 256), std::vector<std::uint8_t>(256, 0));
    EXPECT_EQ(link.Call("+33" + Hex2(index) + "0207"), Frame("-33" + Hex2(index)));
}

}  // namespace
