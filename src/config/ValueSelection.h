#pragma once
// Choosing the values a new archive records, from the meters and data items of a meter
// configuration: which items can be chosen, their value numbers, and the table of chosen values.

#include <filesystem>
#include <string>
#include <vector>

#include "config/MeterDsc.h"

namespace quillon {

struct ValueSelectionRequest {
    std::filesystem::path configPath;
    CMyPList<_mbus_meterDsc>* meters = nullptr;
    CMyPList<_mbus_dataDsc>* datas = nullptr;  // inUse is the mark, written by the selection
};

// One row of the tree below a meter: a channel item (first item of a channel run) or a
// continuation ("+4B") item.
struct SelectableItem {
    _mbus_dataDsc* data = nullptr;
    bool channelItem = false;
    bool enabled = false;     // can be ticked: in use in the configuration (and its channel item too)
    int valueNumber = -1;     // for enabled items, counted from 0 in tree order
};

// The items in tree order with what the configuration (the marks as they are now) allows.
std::vector<SelectableItem> SelectableItems(const CMyPList<_mbus_dataDsc>& datas);

struct ValueTable {
    std::string counts;  // "N, u M z K meričů) :"
    std::string text;    // three lines: value numbers, formats, addresses with channels
};

// The table of the marked values. `items` as SelectableItems gave them when the selection opened.
ValueTable MakeValueTable(const std::vector<SelectableItem>& items);

// "df_LI", "df_F" or "df_LW" for a data descriptor word.
const char* DataFormatName(std::uint32_t descriptor);

}  // namespace quillon
