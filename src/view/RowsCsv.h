#pragma once
// Rows of an archive as CSV text for a spreadsheet: a header row naming the columns, then per row
// its ID, date, time and values, with the file's delimiter and decimal separator. The viewer copies
// the rows picked in its table this way and saves the span its chart shows.

#include <cstdint>
#include <string>
#include <vector>

#include "view/ArchiveData.h"

namespace quillon::view {

std::string RowsAsCsv(const CArchiveData& data, const std::vector<std::size_t>& rows);

// The rows whose time lies in [from, to], in the file's order.
std::vector<std::size_t> RowsWithin(const CArchiveData& data, std::uint32_t from, std::uint32_t to);

}  // namespace quillon::view
