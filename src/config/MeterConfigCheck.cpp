/*
 * Validates a meter configuration tree with a pugixml tree walker and builds the meter and
 * data-item descriptor lists along the way. traverse calls for_each for each node below the start
 * node. A Meter element at depth 0 closes the previous meter and opens a new one, and Descr and
 * DataItem elements at depth 1 fill the open meter. Counters and the current-meter pointer carry
 * state from one call to the next, and end closes the last meter and checks the totals. A failed
 * check records a Czech reason through Fail and returns false, which stops the walk;
 * CheckMeterConfig then shows that reason.
 */
#include "config/MeterConfigCheck.h"

#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "support/Prompter.h"

namespace quillon {

namespace {
constexpr const char* kBadContent = "chybný obsah souboru";
constexpr const char* kUnexpected = "zjištěna neočekávaná hodnota parametru";
}  // namespace

// Accepts digits only, with no sign or spaces; empty or null text fails. The 64-bit accumulator is
// checked after each digit, so "4294967296" fails instead of wrapping.
bool ParseDecimal(const char* text, std::uint32_t& value) {
    if (!text || !*text) return false;
    std::uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (v > 0xFFFFFFFFu) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Needs exactly eight hex digits in either case, e.g. "0000A1FF" gives 0xA1FF.
bool ParseHexWord(std::string_view text, std::uint32_t& value) {
    if (text.size() != 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v << 4 | static_cast<unsigned>(d);
    }
    value = v;
    return true;
}

// Leading whitespace and one '+' are skipped here because from_chars accepts neither. The rest
// must be consumed entirely, so "1.5 " fails.
bool ParseFloatExactly(std::string_view s, double& value) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Clears the walk state only; entries already pushed into meters_ and datas_ stay.
void _xmlwalk_load_rdout_cfg::Reset() {
    reason_.clear();
    failed_ = false;
    std::memset(usedAddress_, 0, sizeof usedAddress_);
    meterCount_ = dataCount_ = archivedMeters_ = values_ = 0;
    meter_ = nullptr;
    descrSeen_ = meterHasValue_ = false;
    channelRuns_ = 0;
    lastChannel_ = -1;
    address_ = 0;
}

bool _xmlwalk_load_rdout_cfg::Fail(std::string reason) {
    reason_ = std::move(reason);
    failed_ = true;
    return false;
}

// Finishes the open meter, if there is one. The pointer is cleared first, so a later call finds no
// open meter. The meter needs its Descr and as many channel runs as its Channels attribute says.
// archivedMeters_ was raised in OpenMeter and is taken back here when no item was in use, so it
// counts only meters with an in-use value.
bool _xmlwalk_load_rdout_cfg::CloseMeter() {
    if (!meter_) return true;
    _mbus_meterDsc* m = meter_;
    meter_ = nullptr;
    if (!descrSeen_) return Fail(kBadContent);
    if (m->channelCount != channelRuns_) return Fail(kUnexpected);
    if (!meterHasValue_) --archivedMeters_;
    else if (archivedMeters_ > kMaxArchivedMeters) return Fail("počet přidávaných měřičů přesahuje 96");
    return true;
}

bool _xmlwalk_load_rdout_cfg::OpenMeter(const pugi::xml_node& node) {
    if (!CloseMeter()) return false;
    // The descriptor is added to the list before its attributes are checked, so a failed walk
    // leaves a partial entry for the caller to clear.
    meters_.push_back(std::make_unique<_mbus_meterDsc>());
    meter_ = meters_.back().get();
    descrSeen_ = meterHasValue_ = false;
    channelRuns_ = 0;
    lastChannel_ = -1;

    std::uint32_t v;
    pugi::xml_attribute a = node.attribute("Address");
    if (!a || !ParseDecimal(a.value(), v)) return Fail(kBadContent);
    // Addresses above 250 are refused; the masked value indexes usedAddress_.
    if (v > 250) return Fail(kUnexpected);
    address_ = v & 0xFF;
    if (pugi::xml_attribute label = node.attribute("Label")) meter_->label = label.value();
    for (const char* name : {"Update", "DataTout"}) {
        pugi::xml_attribute t = node.attribute(name);
        if (!t || !ParseDecimal(t.value(), v)) return Fail(kBadContent);
        if (v < 5 || v > 65535) return Fail(kUnexpected);
        (std::strcmp(name, "Update") == 0 ? meter_->updatePeriod : meter_->dataTimeout) = v;
    }
    pugi::xml_attribute ch = node.attribute("Channels");
    if (!ch || !ParseDecimal(ch.value(), v)) return Fail(kBadContent);
    meter_->channelCount = v;
    // A duplicate address is reported only after all attributes have parsed, so a malformed
    // attribute is reported ahead of a duplicate.
    if (usedAddress_[address_]) return Fail(fmt::format("zjištěna duplicita v adresách měřičů (adresa {})", address_));
    usedAddress_[address_] = true;
    ++meterCount_;
    ++archivedMeters_;
    return true;
}

bool _xmlwalk_load_rdout_cfg::ReadDescr(const pugi::xml_node& node) {
    // Each meter may have only one Descr, and a Descr is valid only inside a meter.
    if (!meter_ || descrSeen_) return Fail(kBadContent);
    std::string_view text = node.text().get();
    std::uint32_t w[3];
    // Expected form: three 8-digit hex words joined by '-' at offsets 8 and 17, 26 characters in
    // all.
    if (text.size() != 26 || text[8] != '-' || text[17] != '-' || !ParseHexWord(text.substr(0, 8), w[0]) ||
        !ParseHexWord(text.substr(9, 8), w[1]) || !ParseHexWord(text.substr(18, 8), w[2]))
        return Fail(kBadContent);
    // Bits 8–15 of the first word must equal the Address attribute; these are the same bits
    // Address() later reads.
    if (((w[0] >> 8) & 0xFF) != address_) return Fail(kUnexpected);
    meter_->descriptor = {w[0], w[1], w[2]};
    descrSeen_ = true;
    return true;
}

bool _xmlwalk_load_rdout_cfg::ReadDataItem(const pugi::xml_node& node) {
    if (!meter_) return Fail(kBadContent);
    datas_.push_back(std::make_unique<_mbus_dataDsc>());
    _mbus_dataDsc& d = *datas_.back();
    d.meter = meter_;
    std::uint32_t channel;
    if (!ParseDecimal(node.attribute("Channel").as_string(nullptr), channel)) return Fail(kBadContent);
    // A new run starts whenever the channel differs from the previous item's: channels 0,0,1,0
    // give three runs, which CloseMeter compares with Channels.
    if (static_cast<long long>(channel) != lastChannel_) {
        ++channelRuns_;
        lastChannel_ = channel;
    }
    d.channel = static_cast<std::int32_t>(channel);
    if (!ParseHexWord(node.attribute("Descr").as_string(""), d.descriptor)) return Fail(kBadContent);
    std::string_view inUse = node.attribute("InUse").as_string("");
    // A non-digit is bad content; a digit above 1 is an unexpected value.
    if (inUse.size() != 1 || inUse[0] < '0' || inUse[0] > '9') return Fail(kBadContent);
    if (inUse[0] > '1') return Fail(kUnexpected);
    if (inUse[0] == '1') {
        d.inUse = 1;
        ++values_;
        meterHasValue_ = true;
        // The channel limit and the total limit apply only to in-use items; values_ counts across
        // all meters.
        if (channel >= 255) return Fail("číslo kanálu k vyčítání je větší nebo rovno 255");
        if (values_ > kMaxArchivedValues) return Fail("počet přidávaných záznamů je větší než 255");
    }
    pugi::xml_attribute unitText = node.attribute("UnitText"), unitMul = node.attribute("UnitMul");
    if (!unitText || !unitMul) return Fail(kBadContent);
    d.unitText = unitText.value();
    if (!ParseFloatExactly(unitMul.value(), d.unitMultiplier)) return Fail(kBadContent);
    d.text = node.text().get();
    ++dataCount_;
    return true;
}

bool _xmlwalk_load_rdout_cfg::for_each(pugi::xml_node& node) {
    // Only elements count. Depth 0 is a child of the start node and depth 1 a grandchild; other
    // elements are skipped and the walk goes on.
    if (node.type() != pugi::node_element) return true;
    const int depth = this->depth();
    if (depth == 0 && std::strcmp(node.name(), "Meter") == 0) return OpenMeter(node);
    if (depth == 1 && std::strcmp(node.name(), "Descr") == 0) return ReadDescr(node);
    if (depth == 1 && std::strcmp(node.name(), "DataItem") == 0) return ReadDataItem(node);
    return true;
}

bool _xmlwalk_load_rdout_cfg::end(pugi::xml_node&) {
    // The last meter is closed here because no later Meter element triggers its close. At least
    // one meter, and one meter with an in-use value, are required.
    if (failed_) return false;
    if (!CloseMeter()) return false;
    if (meterCount_ == 0 || archivedMeters_ == 0)
        return Fail("není definován žádný měřič nebo žádaná hodnota k vyčítání");
    return true;
}

bool CheckMeterConfig(const pugi::xml_node& start, _xmlwalk_load_rdout_cfg& checker, CPrompter& prompter) {
    pugi::xml_node node = start;
    // Both the traverse result and the recorded failure flag count. An empty reason is shown as an
    // unknown error.
    bool ok = node.traverse(checker) && !checker.Failed();
    if (!ok) {
        prompter.Error(fmt::format("Chyba při ověřování předpisu vyčítání měřičů:\n\n{}.",
                                   checker.Reason().empty() ? "neznámá chyba" : checker.Reason()));
    }
    return ok;
}

}  // namespace quillon
