#pragma once
// What the simulated meters of a flat in an apartment building read at a PLC time (the demo names
// them "Teplo byt 1", "Voda byt 1", "Elektřina"): its heat meter, its cold-water meter and its
// two-tariff electricity meter. Every reading is a function of the time alone, so a test knows it;
// counters grow with a rhythm of the day (and the heat with the season) from the readings of
// meters installed on 1 January 2020, and stand still before that.

#include <cstdint>

namespace plcsim {

struct BuildingMeters {
    // Heat: energy in Wh (about 6.6 MWh a year from 21.3 MWh), the heating water's volume in
    // litres (a 20 K drop between supply and return), the power in W (150–1350 W).
    static std::uint64_t HeatEnergyWh(std::uint32_t t);
    static std::uint32_t HeatVolumeLitres(std::uint32_t t);
    static double HeatPowerW(std::uint32_t t);
    // Cold water in litres (about 105 m3 a year, most in the morning and evening, a little at
    // night), and the pulse counter on the same meter, which was started before the register.
    static std::uint32_t WaterLitres(std::uint32_t t);
    static std::uint64_t WaterPulses(std::uint32_t t);
    // Electricity in hundredths of a kWh: tariff 1 from 6:00 to 22:00 at 0.36 kW, tariff 2 at
    // night at 0.18 kW.
    static std::uint32_t Tariff1(std::uint32_t t);
    static std::uint32_t Tariff2(std::uint32_t t);
};

}  // namespace plcsim
