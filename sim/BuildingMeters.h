#pragma once
// What the simulated meters of one apartment building read at a PLC time: a heat meter of the
// building's substation, its cold-water meter and the electricity meter of its common parts.
// Every reading is a function of the time alone, so a test knows it; counters grow with a rhythm
// of the day (and the heat with the season) from readings of a meter installed on 1 January 2020,
// and stand still before that.

#include <cstdint>

namespace plcsim {

struct BuildingMeters {
    // Heat: energy in Wh (about 525 MWh a year; the reading needs more than 32 bits), the heating
    // water's volume in litres (a 20 K drop between supply and return), the power in W (10–110 kW).
    static std::uint64_t HeatEnergyWh(std::uint32_t t);
    static std::uint32_t HeatVolumeLitres(std::uint32_t t);
    static double HeatPowerW(std::uint32_t t);
    // Cold water in litres (about 11 000 m3 a year, peaks in the morning and evening), and the
    // pulse counter on the same meter, which was started before the register.
    static std::uint32_t WaterLitres(std::uint32_t t);
    static std::uint64_t WaterPulses(std::uint32_t t);
    // Electricity of the common parts in hundredths of a kWh: tariff 1 from 6:00 to 22:00 at
    // 4.2 kW, tariff 2 at night at 1.8 kW.
    static std::uint32_t Tariff1(std::uint32_t t);
    static std::uint32_t Tariff2(std::uint32_t t);
};

}  // namespace plcsim
