/*
 * Works out which data items of a meter configuration can be chosen for an archive, and lays out
 * the chosen ones as a three-line text table. SelectableItems walks the items in tree order and
 * groups consecutive items of the same meter and channel into runs. MakeValueTable then keeps the
 * enabled items whose inUse mark is set.
 */
#include "config/ValueSelection.h"

#include <set>

#include <fmt/format.h>

namespace quillon {

const char* DataFormatName(std::uint32_t descriptor) {
    // Low 4 bits: 1–4, 6 and 7 give df_LI, 5 gives df_F, and anything else gives df_LW.
    switch (descriptor & 0x0F) {
        case 1: case 2: case 3: case 4: case 6: case 7: return "df_LI";
        case 5: return "df_F";
        default: return "df_LW";
    }
}

std::vector<SelectableItem> SelectableItems(const CMyPList<_mbus_dataDsc>& datas) {
    std::vector<SelectableItem> items;
    const _mbus_meterDsc* meter = nullptr;
    bool channelEnabled = false;
    std::int32_t channel = -1;
    int number = 0;
    for (const auto& d : datas) {
        SelectableItem item;
        item.data = d.get();
        // A run ends when the meter or channel changes. A continuation is enabled only if its
        // channel item is: with in-use marks 1,0,1 in one run, the items get numbers 0, none and
        // 1.
        item.channelItem = d->meter != meter || d->channel != channel;
        if (item.channelItem) {
            item.enabled = d->inUse != 0;
            channelEnabled = item.enabled;
        } else {
            item.enabled = channelEnabled && d->inUse != 0;
        }
        if (item.enabled) item.valueNumber = number++;
        meter = d->meter;
        channel = d->channel;
        items.push_back(item);
    }
    return items;
}

ValueTable MakeValueTable(const std::vector<SelectableItem>& items) {
    std::string numbers = "(", formats = "(", addresses = "{";
    unsigned entries = 0;
    std::set<const _mbus_meterDsc*> seen, marked;
    for (const SelectableItem& item : items) {
        seen.insert(item.data->meter);
        if (!item.enabled || !item.data->inUse) continue;
        marked.insert(item.data->meter);
        const std::string sep = entries++ ? "," : "";
        // Numbers above 254 are shown as -1.
        const int shown = item.valueNumber > 254 ? -1 : item.valueNumber;
        const std::string number = std::to_string(shown);
        // Each column is eight characters wide: three blanks, the number, then padding up to five
        // characters.
        numbers += sep + "   " + number + std::string(number.size() < 5 ? 5 - number.size() : 0, ' ');
        const std::string format = DataFormatName(item.data->descriptor);
        // The four-letter df_F gets two blanks before it and the five-letter names get one, so
        // both fill eight characters.
        formats += sep + (format.size() == 4 ? "  " + format + "  " : " " + format + "  ");
        const std::string address = fmt::format("{}({})", item.data->meter->Address(), item.data->channel);
        const std::size_t blanks = address.size() < 8 ? 8 - address.size() : 0;
        // Centred in eight characters with the odd blank on the left: "12(3)" gets two blanks
        // before it and one after.
        addresses += sep + std::string((blanks + 1) / 2, ' ') + address + std::string(blanks / 2, ' ');
    }
    // K counts every meter seen; M counts only meters with a marked entry.
    return {fmt::format("{}, u {} z {} meričů) :", entries, marked.size(), seen.size()),
            numbers + ")\r\n" + formats + ")\r\n" + addresses + "}"};
}

}  // namespace quillon
