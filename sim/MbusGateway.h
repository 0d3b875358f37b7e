#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plcsim {

// The simulated M-Bus gateway of the PLC program: a fixed set of meters whose data items are
// 32-bit words. The archive library samples them: a value number (order number of an archive
// block) is the index of an item in GatewayItems(), counted over all meters in order. A 48- or
// 64-bit value is two consecutive items, low word first; the second item's status bytes are the
// value's.
//
//   item meter            addr ID       medium  DIF len unit       scale  ch  content
//   0    heat               1  12345678  4      6   6   Wh         1      0   energy, low word
//   1    heat               1  12345678  4      6   6   Wh         1      0   energy, high word
//   2    heat               1  12345678  4      4   4   m3         0.001  0   volume
//   3    heat               1  12345678  4      5   4   W          1      0   power (float)
//   4    heat               1  12345678  4      4   4   date-time  1      0   meter clock (type F)
//   5    water              2  23456789  7      4   4   m3         0.001  0   volume
//   6    water              2  23456789  7      7   8   l          1      0   pulse counter, low word
//   7    water              2  23456789  7      7   8   l          1      0   pulse counter, high word
//   8    electricity        3  34567890  2      4   4   kWh        0.01   1   tariff 1 register
//   9    electricity        3  34567890  2      4   4   kWh        0.01   2   tariff 2 register
//
// Values are functions of PLC time t (seconds since 1970), those of a flat's meters
// (BuildingMeters): the heat meter's energy in Wh, the heating water's volume in litres shown as
// m3, the heat power in W, the meter clock as M-Bus type F; the cold water in litres shown as m3
// and its pulse counter in litres; the electricity tariff registers in hundredths of a kWh.
// Counters grow with a rhythm of the day.
// Status bytes: first = 0x01 in the hour where (t / 3600 + item) % 24 == 0, else 0 (0x02 added while
// the meter is in error); second = 0x80 on days where (t / 86400 + item) % 7 == 3, else 0.
struct GatewayMeter {
    std::uint8_t address;
    std::uint32_t id;
    std::uint8_t medium;
    const char* name;
};

struct GatewayItem {
    int meter;                  // index into GatewayMeters()
    std::uint8_t address;       // the meter's M-Bus primary address
    std::uint32_t id;           // the meter's identification number (as shipped)
    std::uint8_t medium;        // the meter's M-Bus medium code
    std::uint8_t dif;           // data field code (low nibble of the DIF)
    std::uint8_t length;        // bytes of the whole value (6 or 8 for two-item values)
    const char* unit;
    double scale;
    int channel;                // tariff or channel, 0 for the main register
    int part;                   // 0 one-item value, 1 low word, 2 high word
    const char* what;
};

const std::vector<GatewayMeter>& GatewayMeters();
const std::vector<GatewayItem>& GatewayItems();

// The item's 32-bit word at PLC time t; 0xFFFFFFFF for an index past the table.
std::uint32_t MeterItemValue(std::size_t itemIndex, std::uint32_t plcTime);
// The item's two status bytes at t (first, second); (0xFF, 0xFF) for an index past the table.
std::pair<std::uint8_t, std::uint8_t> MeterItemStatus(std::size_t itemIndex, std::uint32_t plcTime,
                                                      bool meterInError = false);
// The M-Bus type F date-time word of t.
std::uint32_t MbusDateTime(std::uint32_t plcTime);

}  // namespace plcsim
