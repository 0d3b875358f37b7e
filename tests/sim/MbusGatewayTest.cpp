// The synthetic M-Bus gateway: the item table and the values a record at time t must hold.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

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

// The readings are those of a flat's meters: counters that only grow, at rates and from readings
// that suit their unit and medium, with a rhythm of the day; the same at the same time.
TEST(MbusGatewayTest, ValuesAreABuildingsAndFollowTheClock) {
    using plcsim::MeterItemValue;
    const auto value64 = [](std::size_t low, std::uint32_t at) {
        return std::uint64_t(MeterItemValue(low + 1, at)) << 32 | MeterItemValue(low, at);
    };
    // Per counter: its reading in its unit at t, and the plausible reading and growth an hour.
    struct Counter {
        const char* what;
        std::function<double(std::uint32_t)> reading;
        double least, most, leastPerHour, mostPerHour;
    };
    const std::vector<Counter> counters = {
        {"heat energy, kWh", [&](std::uint32_t t) { return double(value64(0, t)) / 1000; }, 2e4, 8e4, 0.1, 1.4},
        {"heating water, m3", [](std::uint32_t t) { return MeterItemValue(2, t) * 0.001; }, 900, 3500, 0.005, 0.06},
        {"cold water, m3", [](std::uint32_t t) { return MeterItemValue(5, t) * 0.001; }, 400, 2000, 0.004, 0.02},
        {"water pulses, l", [&](std::uint32_t t) { return double(value64(6, t)); }, 4e5, 2e6, 4, 20},
        {"tariff 1 + 2, kWh", [](std::uint32_t t) { return (MeterItemValue(8, t) + MeterItemValue(9, t)) * 0.01; },
         2e4, 5e4, 0.17, 0.37}};
    for (const char* week : {"2026-01-12 00:00:00", "2026-07-13 00:00:00", "2027-12-06 00:00:00"}) {
        const std::uint32_t t0 = plcsim::ParsePlcTime(week).value();
        for (const Counter& c : counters) {
            SCOPED_TRACE(std::string(c.what) + " in the week of " + week);
            EXPECT_GE(c.reading(t0), c.least);
            EXPECT_LE(c.reading(t0), c.most);
            for (std::uint32_t t = t0; t < t0 + 7 * 86400; t += 3600) {
                const double perHour = c.reading(t + 3600) - c.reading(t);
                EXPECT_GE(perHour, c.leastPerHour) << t;
                EXPECT_LE(perHour, c.mostPerHour) << t;
                EXPECT_LT(c.reading(t), c.reading(t + 900)) << t;
                EXPECT_EQ(c.reading(t), c.reading(t)) << t;
            }
        }
        // The heat power is the energy's pace, most in the morning, more in winter than in summer.
        const auto power = [](std::uint32_t t) { return double(std::bit_cast<float>(MeterItemValue(3, t))); };
        for (std::uint32_t t = t0; t < t0 + 86400; t += 3600) {
            EXPECT_NEAR(double(value64(0, t + 900) - value64(0, t - 900)) * 2, power(t), power(t) * 0.02 + 4) << t;
            EXPECT_GE(power(t), 150);
            EXPECT_LE(power(t), 1350);
        }
        EXPECT_GT(power(t0 + 7 * 3600), power(t0 + 19 * 3600));
        // Water: more in the morning than at night; the tariffs by the time of day.
        EXPECT_GT(2 * (MeterItemValue(5, t0 + 8 * 3600) - MeterItemValue(5, t0 + 7 * 3600)),
                  3 * (MeterItemValue(5, t0 + 4 * 3600) - MeterItemValue(5, t0 + 3 * 3600)));
        EXPECT_EQ(MeterItemValue(8, t0 + 5 * 3600), MeterItemValue(8, t0));
        EXPECT_EQ(MeterItemValue(9, t0 + 22 * 3600), MeterItemValue(9, t0 + 6 * 3600));
    }
    EXPECT_GT(std::bit_cast<float>(MeterItemValue(3, plcsim::ParsePlcTime("2026-01-15 07:00:00").value())),
              2 * std::bit_cast<float>(MeterItemValue(3, plcsim::ParsePlcTime("2026-07-15 07:00:00").value())));
    EXPECT_EQ(MeterItemValue(10, 0), 0xFFFFFFFFu);

    // Type F: minute 45 (bits 0-5), hour 13 (8-12), day 12 (16-20), year 26 = 0b0011010 split into
    // low bits 21-23 (010) and high bits 28-31 (0011), month 12 (24-27).
    const std::uint32_t t = plcsim::ParsePlcTime("2026-12-12 13:45:30").value();
    EXPECT_EQ(MeterItemValue(4, t), 45u | 13u << 8 | 12u << 16 | 2u << 21 | 12u << 24 | 3u << 28);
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
