#include "sim/BuildingMeters.h"

#include <cmath>
#include <numbers>

namespace plcsim {

namespace {

constexpr std::uint32_t kInstalled = 1577836800;  // 01.01.2020 00:00:00
constexpr double kDay = 86400, kYear = 365.2425 * kDay, kHour = 3600;
constexpr double kDayRate = 2 * std::numbers::pi / kDay, kYearRate = 2 * std::numbers::pi / kYear;

double Since(std::uint32_t t) { return t > kInstalled ? double(t - kInstalled) : 0.0; }

// ∫ a·cos(w·(x − at)) dx from 0 to s.
double CosineIntegral(double a, double w, double at, double s) {
    return a / w * (std::sin(w * (s - at)) - std::sin(-w * at));
}

// Heat power: a mean, the season (coldest in mid-January) and the day (most in the morning).
constexpr double kHeatMean = 750, kHeatSeason = 450, kHeatDay = 150;
constexpr double kMidJanuary = 14 * kDay, kMorning = 7 * kHour;
constexpr double kHeatStartWh = 21.3e6;
// Wh per litre of heating water cooling by 20 K.
constexpr double kWhPerLitre = 1.163 * 20;
constexpr double kHeatVolumeStart = kHeatStartWh / kWhPerLitre;

// Cold water in litres an hour: a mean, twice a day a peak (7:00, 19:00), least at night.
constexpr double kWaterMean = 12, kWaterPeaks = 3, kWaterDay = 4, kAfternoon = 13 * kHour;
constexpr double kWaterStart = 412500, kPulsesAhead = 15342;

// Seconds of tariff 1 (6:00–22:00) in the `s` seconds since installation.
std::uint64_t Tariff1Seconds(std::uint64_t s) {
    const std::uint64_t day = std::uint64_t(kDay), from = 6 * 3600, to = 22 * 3600;
    const std::uint64_t rest = s % day;
    return s / day * (to - from) + (rest <= from ? 0 : rest >= to ? to - from : rest - from);
}

}  // namespace

double BuildingMeters::HeatPowerW(std::uint32_t t) {
    const double s = Since(t);
    return kHeatMean + kHeatSeason * std::cos(kYearRate * (s - kMidJanuary)) +
           kHeatDay * std::cos(kDayRate * (s - kMorning));
}

std::uint64_t BuildingMeters::HeatEnergyWh(std::uint32_t t) {
    const double s = Since(t);
    const double joules = kHeatMean * s + CosineIntegral(kHeatSeason, kYearRate, kMidJanuary, s) +
                          CosineIntegral(kHeatDay, kDayRate, kMorning, s);
    return std::uint64_t(std::floor(kHeatStartWh + joules / kHour));
}

std::uint32_t BuildingMeters::HeatVolumeLitres(std::uint32_t t) {
    return std::uint32_t(std::floor(kHeatVolumeStart + (double(HeatEnergyWh(t)) - kHeatStartWh) / kWhPerLitre));
}

std::uint32_t BuildingMeters::WaterLitres(std::uint32_t t) {
    const double s = Since(t);
    const double litreSeconds = kWaterMean * s + CosineIntegral(kWaterPeaks, 2 * kDayRate, kMorning, s) +
                                CosineIntegral(kWaterDay, kDayRate, kAfternoon, s);
    return std::uint32_t(std::floor(kWaterStart + litreSeconds / kHour));
}

std::uint64_t BuildingMeters::WaterPulses(std::uint32_t t) {
    return std::uint64_t(WaterLitres(t)) + std::uint64_t(kPulsesAhead);
}

std::uint32_t BuildingMeters::Tariff1(std::uint32_t t) {
    // 0.36 kW: 36 hundredths of a kWh an hour, one every 100 seconds.
    return 1841235 + std::uint32_t(Tariff1Seconds(std::uint64_t(Since(t))) / 100);
}

std::uint32_t BuildingMeters::Tariff2(std::uint32_t t) {
    const auto s = std::uint64_t(Since(t));
    // 0.18 kW: 18 hundredths of a kWh an hour, one every 200 seconds.
    return 712040 + std::uint32_t((s - Tariff1Seconds(s)) / 200);
}

}  // namespace plcsim
