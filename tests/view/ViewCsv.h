#pragma once
// Small archive CSV files for the viewer's tests.

#include <string>
#include <vector>

namespace quillon::view {

// A header of `n` value columns with delimiter `d`, then the data rows given.
inline std::string Csv(const std::string& d, unsigned n, const std::vector<std::string>& rows) {
    auto row = [&](const std::string& label, auto cell) {
        std::string r = d + label + d;
        for (unsigned i = 0; i < n; ++i) r += d + cell(i);
        return r + "\n";
    };
    std::string text = row("Popis:", [](unsigned i) { return "Měřič " + std::to_string(i + 1); }) +
                       row("Jednotky:", [](unsigned i) { return i ? std::string("m3") : std::string("kWh"); }) +
                       row("Adresa:", [](unsigned i) { return std::to_string(i + 5); }) +
                       row("Seriove c.:", [](unsigned i) { return std::to_string(1000 + i); }) +
                       row("C. kanalu:", [](unsigned) { return std::string("0"); }) +
                       row("Format:", [](unsigned) { return std::string("0x4|4|0.01"); }) +
                       row("ArchOrd:", [](unsigned i) { return std::to_string(i + 1); }) + "id" + d + "datum" + d +
                       "cas" + std::string(n * d.size(), ' ') + "\n";
    for (const auto& r : rows) text += r + "\n";
    return text;
}

}  // namespace quillon::view
