/*
 * Supplies the simulated M-Bus gateway's fixed tables and computes each item's 32-bit word and
 * status bytes from PLC time. The item index is the switch key in MeterItemValue and must stay in
 * step with the order of GatewayItems. Values come from the BuildingMeters functions, and the
 * clock item is encoded with MbusDateTime.
 */
#include "sim/MbusGateway.h"

#include <bit>

#include "sim/BuildingMeters.h"
#include "sim/PlcCalendar.h"

namespace plcsim {

const std::vector<GatewayMeter>& GatewayMeters() {
    // A function-local static builds the table once on first use, and the reference stays valid
    // for the program's life.
    static const std::vector<GatewayMeter> meters{
        {1, 12345678, 4, "heat"}, {2, 23456789, 7, "water"}, {3, 34567890, 2, "electricity"}};
    return meters;
}

const std::vector<GatewayItem>& GatewayItems() {
    static const std::vector<GatewayItem> items{
        {0, 1, 12345678, 4, 6, 6, "Wh", 1, 0, 1, "energy, low word"},
        {0, 1, 12345678, 4, 6, 6, "Wh", 1, 0, 2, "energy, high word"},
        {0, 1, 12345678, 4, 4, 4, "m3", 0.001, 0, 0, "volume"},
        {0, 1, 12345678, 4, 5, 4, "W", 1, 0, 0, "power"},
        {0, 1, 12345678, 4, 4, 4, "date-time", 1, 0, 0, "meter clock"},
        {1, 2, 23456789, 7, 4, 4, "m3", 0.001, 0, 0, "volume"},
        {1, 2, 23456789, 7, 7, 8, "l", 1, 0, 1, "pulse counter, low word"},
        {1, 2, 23456789, 7, 7, 8, "l", 1, 0, 2, "pulse counter, high word"},
        {2, 3, 34567890, 2, 4, 4, "kWh", 0.01, 1, 0, "tariff 1 register"},
        {2, 3, 34567890, 2, 4, 4, "kWh", 0.01, 2, 0, "tariff 2 register"},
    };
    return items;
}

// Packs minute, hour, day and month into their byte fields, splits the two-digit year into its low
// 3 bits at bit 21 and the rest at bit 28, and leaves all other bits 0. For 2024-03-15 10:30, y =
// 24 gives 0x330F0A1E.
std::uint32_t MbusDateTime(std::uint32_t t) {
    const CivilTime c = BreakDown(t);
    const unsigned y = unsigned(c.year % 100);
    return unsigned(c.minute) | unsigned(c.hour) << 8 | unsigned(c.day) << 16 | (y & 7) << 21 |
           unsigned(c.month) << 24 | (y >> 3) << 28;
}

std::uint32_t MeterItemValue(std::size_t item, std::uint32_t t) {
    using M = BuildingMeters;
    switch (item) {
        case 0: return std::uint32_t(M::HeatEnergyWh(t));
        // Items 0 and 1 are the low and high halves of the same 64-bit energy count, as with items
        // 6 and 7 for the pulses.
        case 1: return std::uint32_t(M::HeatEnergyWh(t) >> 32);
        case 2: return M::HeatVolumeLitres(t);
        // The float's bit pattern is sent as the word, not a rounded integer.
        case 3: return std::bit_cast<std::uint32_t>(float(M::HeatPowerW(t)));
        case 4: return MbusDateTime(t);
        case 5: return M::WaterLitres(t);
        case 6: return std::uint32_t(M::WaterPulses(t));
        case 7: return std::uint32_t(M::WaterPulses(t) >> 32);
        case 8: return M::Tariff1(t);
        case 9: return M::Tariff2(t);
        default: return 0xFFFFFFFF;
    }
}

std::pair<std::uint8_t, std::uint8_t> MeterItemStatus(std::size_t item, std::uint32_t t, bool meterInError) {
    if (item >= GatewayItems().size()) return {0xFF, 0xFF};
    // The hour count since 1970 is shifted by the item index, so each item flags a different hour:
    // at t = 0 only item 0 has 0x01, and item 1 has it in hour 23.
    std::uint8_t first = (t / 3600 + item) % 24 == 0 ? 0x01 : 0x00;
    if (meterInError) first |= 0x02;
    // Likewise per day: at t = 0, item 3 gets 0x80 because (0 + 3) % 7 == 3.
    const std::uint8_t second = (t / 86400 + item) % 7 == 3 ? 0x80 : 0x00;
    return {first, second};
}

}  // namespace plcsim
