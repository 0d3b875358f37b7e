// The synthetic M-Bus gateway: the item table and the values a record at time t must hold.
#include <gtest/gtest.h>

#include <bit>

#include "sim/MbusGateway.h"
#include "sim/PlcCalendar.h"

namespace {

TEST(MbusGatewayTest, TwoItemValuesAreLowThenHighWordOfOneMeter) {
    const auto& items = plcsim::GatewayItems();
    ASSERT_EQ(items.size(), 10u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        EXPECT_EQ(item.address, plcsim::GatewayMeters()[std::size_t(item.meter)].address) << i;
        if (item.part == 1) {
            ASSERT_LT(i + 1, items.size());
            EXPECT_EQ(items[i + 1].part, 2) << i;
            EXPECT_EQ(items[i + 1].meter, item.meter) << i;
            EXPECT_GT(item.length, 4) << i;
        }
        if (item.part == 0) {
            EXPECT_EQ(item.length, 4) << i;
        }
    }
}

TEST(MbusGatewayTest, ValuesFollowTheClock) {
    const std::uint32_t t = plcsim::ParsePlcTime("2026-12-12 13:45:30").value();
    const auto value64 = [](std::size_t low, std::uint32_t at) {
        return std::uint64_t(plcsim::MeterItemValue(low + 1, at)) << 32 | plcsim::MeterItemValue(low, at);
    };
    EXPECT_EQ(value64(0, t), std::uint64_t(t) * 2417);
    EXPECT_EQ(value64(6, t), std::uint64_t(t) * 1000003);
    EXPECT_EQ(plcsim::MeterItemValue(2, t), t / 36);
    EXPECT_EQ(std::bit_cast<float>(plcsim::MeterItemValue(3, t)), 10.0f + float(t / 60 % 1000) / 2);
    EXPECT_EQ(plcsim::MeterItemValue(8, t), t / 20);
    EXPECT_EQ(plcsim::MeterItemValue(10, t), 0xFFFFFFFFu);

    // Type F: minute 45 (bits 0-5), hour 13 (8-12), day 12 (16-20), year 26 = 0b0011010 split into
    // low bits 21-23 (010) and high bits 28-31 (0011), month 12 (24-27).
    EXPECT_EQ(plcsim::MeterItemValue(4, t), 45u | 13u << 8 | 12u << 16 | 2u << 21 | 12u << 24 | 3u << 28);

    // The energy's low word wraps into the high word within three weeks of any time.
    std::uint32_t high = plcsim::MeterItemValue(1, t);
    bool carried = false;
    for (std::uint32_t at = t; at < t + 21 * 86400; at += 3600) carried |= plcsim::MeterItemValue(1, at) != high;
    EXPECT_TRUE(carried);
}

TEST(MbusGatewayTest, StatusBytesAreMostlyZeroButNotAlways) {
    const std::uint32_t t0 = plcsim::ParsePlcTime("2026-12-01 00:00:00").value();
    int first = 0, second = 0, samples = 0;
    for (std::uint32_t t = t0; t < t0 + 14 * 86400; t += 900, ++samples) {
        const auto [s1, s2] = plcsim::MeterItemStatus(0, t);
        first += s1 != 0, second += s2 != 0;
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_LT(first + second, samples);
    EXPECT_EQ(plcsim::MeterItemStatus(0, t0, true).first & 0x02, 0x02) << "a meter in error";
}

}  // namespace
