/*
 * Builds column names from header fields, keeps only the first kKeptProblems problem texts, sums
 * memory per row and per held chunk, and formats PLC times and values as the CSV writes them.
 */
#include "view/ArchiveData.h"

#include <fmt/format.h>

#include "readout/PlcTime.h"

namespace quillon::view {

std::string ArchiveColumnInfo::SeriesName() const {
    // Empty fields drop out: description Teplo, address 5, serial 123 give Teplo (adr. 5, v.č.
    // 123); with neither, just Teplo; an empty description shows ?.
    std::string name = description.empty() ? std::string("?") : description;
    std::string meter;
    if (!address.empty()) meter = "adr. " + address;
    if (!serial.empty()) meter += (meter.empty() ? "" : ", ") + std::string("v.č. ") + serial;
    return meter.empty() ? name : name + " (" + meter + ")";
}

std::string ArchiveColumnInfo::Label(std::size_t number) const {
    // Column 3 in kWh gives 3 [kWh]: Teplo (adr. 5); an empty unit leaves out the brackets.
    return fmt::format("{}{}: {}", number, unit.empty() ? std::string() : " [" + unit + "]", SeriesName());
}

void CArchiveData::AddProblem(std::size_t line, unsigned column, std::string text, std::size_t row) {
    // problemCount counts every problem, also those past the kept texts.
    if (problems.size() < kKeptProblems) problems.push_back({line, column, std::move(text), row});
    ++problemCount;
}

std::size_t CArchiveData::BinaryBytes() const {
    // Per row: 2 bytes of ID, 4 of time and 8 per value column; 1000 rows of 3 columns give 30000.
    return Rows() * (sizeof(std::uint16_t) + sizeof(std::uint32_t) + values.size() * sizeof(double));
}

std::size_t CArchiveData::HeldBytes() const {
    std::size_t n = ids.HeldBytes() + times.HeldBytes();
    for (const auto& v : values) n += v.HeldBytes();
    for (const auto& s : status) n += s.HeldBytes();
    for (const auto& e : extremes) n += e.Blocks() * 2 * sizeof(std::uint32_t);
    return n;
}

std::string FormatViewTime(std::uint32_t time) {
    const PlcDateTime dt = BreakDownPlcTime(time);
    return FormatPlcDate(dt) + " " + FormatPlcTime(dt);
}

std::string FormatViewValue(double value, char decimalSeparator) {
    // NaN, the empty-cell marker, prints as an empty string.
    if (std::isnan(value)) return {};
    std::string text = fmt::format("{}", value);
    if (decimalSeparator != '.')
        for (char& c : text)
            if (c == '.') c = decimalSeparator;
    return text;
}

}  // namespace quillon::view
