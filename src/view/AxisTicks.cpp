/*
 * Chooses tick positions and label texts for a chart's value and time axes. Value ticks search
 * steps of 1, 2, 2.5 and 5 times a power of ten until the count fits, then format with
 * GroupedNumber, moving leading digits into an offset when labels would grow too long. Time ticks
 * take the first fixed step of seconds that fits. Beyond five days they step by whole calendar
 * months or years via the PLC time helpers. Labels are then built from the broken-down time of
 * each tick.
 */
#include "view/AxisTicks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "readout/PlcTime.h"

namespace quillon::view {

namespace {

// Labels longer than this many digits are written against an offset.
constexpr int kMaxLabelDigits = 9;

// The 1e-9 keeps an exact power such as 0.1 from flooring one decade low. Examples: step 25 gives
// 0, step 0.1 gives 1, and step 0.25 gives 1, then 2 because 2.5 is not whole.
int DecimalsOf(double step) {
    // 2.5 × 10^k needs one digit more than 10^k.
    int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    if (std::abs(std::round(step * std::pow(10.0, decimals)) - step * std::pow(10.0, decimals)) > 1e-6) ++decimals;
    return decimals;
}

// Whole digits of the magnitude: 123 gives 3; anything below 1 counts as one digit.
int DigitsOf(double value) { return std::abs(value) < 1 ? 1 : static_cast<int>(std::floor(std::log10(std::abs(value)))) + 1; }

}  // namespace

// The magnitude is formatted and grouped in threes from the right, and the sign is added last.
// Example: -1234567.5 with one decimal and ',' gives "-1 234 567,5".
std::string GroupedNumber(double value, int decimals, char decimalSeparator) {
    std::string text = fmt::format("{:.{}f}", std::abs(value), decimals);
    // A value that rounds to all zeros, such as -0.004 with two decimals, loses its sign and reads
    // "0.00".
    if (text.find_first_not_of("0.") == std::string::npos) value = 0;  // no "-0"
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point), out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0) out += ' ';
        out += whole[i];
    }
    if (point != std::string::npos) out += decimalSeparator + text.substr(point + 1);
    return value < 0 ? "-" + out : out;
}

ValueTicks NiceValueTicks(double lo, double hi, int maxTicks, char decimalSeparator) {
    ValueTicks ticks;
    // A non-finite lo gives no ticks. An empty or reversed range, or a non-finite hi, gives a
    // single tick at lo, written with the given separator.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
        if (!std::isfinite(lo)) return ticks;
        // One value only: one tick, as the value reads.
        ticks.values = {lo};
        std::string text = fmt::format("{}", lo);
        for (char& c : text)
            if (c == '.') c = decimalSeparator;
        ticks.labels = {text};
        return ticks;
    }
    {
        maxTicks = std::max(2, maxTicks);
        // The smallest round step that gives no more than maxTicks + 1 ticks (both ends may fall on one).
        const double power = std::pow(10.0, std::floor(std::log10((hi - lo) / maxTicks)) - 1);
        double step = 0;
        for (double p = power; step == 0; p *= 10)
            for (const double m : {1.0, 2.0, 2.5, 5.0})
                if (std::floor(hi / (m * p) + 1e-9) - std::ceil(lo / (m * p) - 1e-9) + 1 <= maxTicks + 1) {
                    step = m * p;
                    break;
                }
        ticks.step = step;
        // The small tolerance keeps a last tick that lands on hi despite rounding.
        for (double k = std::ceil(lo / step); k * step <= hi + step * 1e-9; ++k) ticks.values.push_back(k * step);
    }
    const int decimals = DecimalsOf(ticks.step);
    const double top = std::max(std::abs(lo), std::abs(hi));
    // Example: lo 4343400001234 with step 20 has 13 digits against 2, so the unit is 10^4, the
    // offset is 4343400000000, and labels keep the last four digits.
    if (DigitsOf(top) + decimals > kMaxLabelDigits && DigitsOf(top) > DigitsOf(ticks.step) + 3) {
        // Labels keep three digits above the step's own; the rest goes into the offset.
        const double unit = std::pow(10.0, std::floor(std::log10(ticks.step)) + 3);
        ticks.offset = std::floor(lo / unit) * unit;
        ticks.offsetText = (ticks.offset < 0 ? "" : "+") + GroupedNumber(ticks.offset, 0, decimalSeparator);
    }
    for (double v : ticks.values) ticks.labels.push_back(GroupedNumber(v - ticks.offset, decimals, decimalSeparator));
    return ticks;
}

namespace {

// These are conventional step sizes used to choose the label form; calendar ticks themselves fall
// on true month starts.
constexpr std::uint32_t kMonth = 31 * 86400, kYear = 366 * 86400;

// Steps of whole seconds, from a second to ten days; then months and years by the calendar.
constexpr std::array<std::uint32_t, 20> kSecondSteps{1,    2,    5,     10,    15,    30,    60,
                                                     120,  300,  600,   900,   1800,  3600,  7200,
                                                     10800, 21600, 43200, 86400, 172800, 432000};
constexpr std::array<unsigned, 4> kMonthSteps{1, 2, 3, 6};

std::string DateText(const PlcDateTime& d) { return fmt::format("{:02}.{:02}.{}", d.day, d.month, d.year); }

}  // namespace

TimeTicks NiceTimeTicks(std::uint32_t from, std::uint32_t to, int maxTicks) {
    TimeTicks ticks;
    if (to <= from) return ticks;
    maxTicks = std::max(2, maxTicks);
    const double raw = static_cast<double>(to - from) / maxTicks;
    // This takes the smallest fixed step at least the raw step. Above 432000 s none fits and the
    // step stays 0.
    for (std::uint32_t s : kSecondSteps)
        if (s >= raw) {
            ticks.step = s;
            break;
        }
    if (ticks.step) {
        // Whole seconds count from midnight of the PLC's calendar, so a tick every 5 days falls on midnight.
        std::uint64_t t = (static_cast<std::uint64_t>(from) + ticks.step - 1) / ticks.step * ticks.step;
        for (; t <= to; t += ticks.step) ticks.times.push_back(static_cast<std::uint32_t>(t));
    } else {
        // Months (or years) by the calendar.
        unsigned months = 12;
        for (unsigned m : kMonthSteps)
            if (m * 30.4 * 86400 >= raw) {
                months = m;
                break;
            }
        if (months == 12) {
            const double years = raw / (365.25 * 86400);
            // Years step 1, 2, 5, 10 or 50, kept as multiples of 12 months.
            months = 12 * (years <= 1 ? 1 : years <= 2 ? 2 : years <= 5 ? 5 : years <= 10 ? 10 : 50);
        }
        ticks.step = months >= 12 ? months / 12 * kYear : months * kMonth;
        const PlcDateTime start = BreakDownPlcTime(from);
        // This moves to the first month start at or after from, then rounds up to a multiple of
        // the step. Example: mid-February 2024 with 3 months gives index 24290 (March), rounded to
        // 24291, which is April 2024, so quarters fall on January, April, July and October.
        unsigned index = start.year * 12 + start.month - 1;                // months since year 0
        if (MakePlcTime(start.year, start.month, 1, 0, 0, 0) < from) ++index;  // the first whole month
        index = (index + months - 1) / months * months;
        for (;; index += months) {
            const std::uint32_t t = MakePlcTime(index / 12, index % 12 + 1, 1, 0, 0, 0);
            // The loop ends past to, or past year 2106.
            if (t > to || index / 12 > 2106) break;
            ticks.times.push_back(t);
        }
    }
    PlcDateTime previous{};
    for (std::size_t i = 0; i < ticks.times.size(); ++i) {
        const PlcDateTime d = BreakDownPlcTime(ticks.times[i]);
        // A date line is added only at the first tick and where the day changes, so a new line is
        // not repeated on every tick.
        const bool newDate = i == 0 || d.day != previous.day || d.month != previous.month || d.year != previous.year;
        if (ticks.step >= kYear) ticks.labels.push_back(fmt::format("{}", d.year));
        else if (ticks.step >= kMonth) ticks.labels.push_back(fmt::format("{:02}.{}", d.month, d.year));
        else if (ticks.step >= 86400) ticks.labels.push_back(DateText(d));
        else {
            // Seconds are shown only for steps under a minute.
            std::string clock = ticks.step < 60 ? fmt::format("{:02}:{:02}:{:02}", d.hour, d.minute, d.second)
                                                : fmt::format("{:02}:{:02}", d.hour, d.minute);
            ticks.labels.push_back(newDate ? clock + "\n" + DateText(d) : clock);
        }
        previous = d;
    }
    return ticks;
}

}  // namespace quillon::view
