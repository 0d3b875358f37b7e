#include "view/ValueCells.h"

#include "support/AnsiCodePage.h"
#include "support/TextCase.h"

namespace quillon::view {

namespace {

// A cell's text in a problem: long enough to find it, short enough for one line.
constexpr std::size_t kShownCellBytes = 40;

std::string_view Trimmed(std::string_view cell) {
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r')) cell.remove_suffix(1);
    return cell;
}

}  // namespace

bool IsNoValueCell(std::string_view cell) {
    cell = Trimmed(cell);
    if (cell.empty() || cell == "??") return true;
    if (cell.front() == '-' || cell.front() == '+') cell.remove_prefix(1);
    // "%lg" of a float that is no number: "nan", "inf" here, "1.#INF", "1.#QNAN", "1.#IND" from a
    // Windows runtime.
    if (EqualNoCase(cell, "nan") || EqualNoCase(cell, "inf") || EqualNoCase(cell, "infinity")) return true;
    return cell.starts_with("1.#");
}

std::string CellProblemText(std::string_view reason, std::string_view cell, bool cp1250) {
    cell = Trimmed(cell);
    std::string shown(cell.substr(0, kShownCellBytes));
    if (cp1250) {
        shown = AnsiToUtf8(shown);
    } else {
        // Not in the middle of a character.
        while (shown.size() < cell.size() && !shown.empty() && (static_cast<unsigned char>(cell[shown.size()]) & 0xC0) == 0x80)
            shown.pop_back();
    }
    if (shown.size() < cell.size()) shown += "…";
    return std::string(reason) + " („" + shown + "“)";
}

std::string_view RowCell(std::string_view row, std::string_view delimiter, unsigned column) {
    std::vector<std::string_view> cells;
    SplitCsvRow(row, delimiter, cells);
    if (column == 0 || column > cells.size()) return {};
    std::string_view cell = cells[column - 1];
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    return cell;
}

}  // namespace quillon::view
