/*
 * Reads and writes the archive settings XML. WriteMetersAndItems turns meter and data descriptions
 * into Meter and DataItem elements, reading each item's unit marker through ReadUnitMarker.
 * AddValueNumbers then inserts VID after each InUse, so the items must be written first.
 * ArchiveInfoText formats an archive's summary, while LoadArchiveSettings checks the document's
 * outline on load and SaveArchiveSettings writes it with CR LF line ends.
 */
#include "config/ArchiveSettingsFile.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "readout/PlcTime.h"
#include "support/XmlFile.h"

namespace quillon {

namespace {

// "%lg" as the C runtime scans it: optional blanks and sign, then a number; returns the length.
std::size_t ScanDouble(std::string_view s, double& value) {
    // std::from_chars takes no leading blank or plus sign, so both are skipped here: " -2.5)"
    // gives -2.5 and a length of 5.
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        minus = s[i] == '-';
        ++i;
    }
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), value);
    if (r.ec != std::errc()) return 0;
    if (minus) value = -value;
    return static_cast<std::size_t>(r.ptr - s.data());
}

}  // namespace

// Each "@U" is tried in turn and the last usable marker wins. The multiplier is kept even when the
// unit part after it is malformed, so "@Unit(10)=;" yields 10 with no unit, and "x
// @Unit(0.001)=kWh;y" yields 0.001 and "kWh".
void ReadUnitMarker(std::string_view text, std::string& unit, double& multiplier) {
    unit.clear();
    multiplier = 1.0;
    constexpr std::string_view kHead = "@Unit(";
    for (std::size_t pos = text.find("@U"); pos != std::string_view::npos; pos = text.find("@U", pos + 1)) {
        std::string_view s = text.substr(pos);
        if (!s.starts_with(kHead)) continue;
        s.remove_prefix(kHead.size());
        double value;
        std::size_t used = ScanDouble(s, value);
        if (used == 0) continue;
        multiplier = value;
        s.remove_prefix(used);
        if (!s.starts_with(")=") || s.size() < 3 || s[2] == ';') continue;
        s.remove_prefix(2);
        unit = std::string(s.substr(0, s.find(';')));
    }
}

// datas must be grouped by meter in the order of meters, and each meter must own at least one
// item. A break in that order, or items left after the last meter, gives false, and the elements
// made so far are kept.
bool WriteMetersAndItems(pugi::xml_node item, const CMyPList<_mbus_meterDsc>& meters,
                         const CMyPList<_mbus_dataDsc>& datas) {
    std::size_t d = 0;
    for (const auto& mp : meters) {
        const _mbus_meterDsc& m = *mp;
        if (d >= datas.size() || datas[d]->meter != &m) return false;
        pugi::xml_node meter = item.append_child("Meter");
        if (!meter) return false;
        meter.append_attribute("Label") = m.label.c_str();
        meter.append_attribute("Address") = static_cast<int>(m.Address());
        meter.append_attribute("Update") = m.updatePeriod;
        meter.append_attribute("DataTout") = m.dataTimeout;
        meter.append_attribute("Channels") = m.channelCount;
        pugi::xml_node descr = meter.append_child("Descr");
        // Writes the three descriptor words as 8-digit upper-case hex joined by '-'.
        if (!descr ||
            !descr.text().set(fmt::format("{:08X}-{:08X}-{:08X}", m.descriptor[0], m.descriptor[1], m.descriptor[2])
                                  .c_str()))
            return false;
        for (; d < datas.size() && datas[d]->meter == &m; ++d) {
            const _mbus_dataDsc& dd = *datas[d];
            pugi::xml_node di = meter.append_child("DataItem");
            if (!di) return false;
            std::string unit;
            double mul;
            ReadUnitMarker(dd.text, unit, mul);
            di.append_attribute("Descr") = fmt::format("{:08X}", dd.descriptor).c_str();
            di.append_attribute("Channel") = dd.channel;
            di.append_attribute("InUse") = dd.inUse ? "1" : "0";
            di.append_attribute("UnitText") = unit.c_str();
            // %g writes 0.001 as "0.001" and 1 as "1"; a text body is set only when the
            // description is non-empty.
            di.append_attribute("UnitMul") = fmt::sprintf("%g", mul).c_str();
            if (!dd.text.empty() && !di.text().set(dd.text.c_str())) return false;
        }
    }
    return d == datas.size();
}

// j counts DataItems across all meters in document order and indexes map: with map 0, -1, 1, four
// items get 0, NU, 1, NU. meterCount receives the number of Meter elements.
bool AddValueNumbers(pugi::xml_node item, const std::vector<std::int32_t>& map, unsigned* meterCount) {
    std::size_t j = 0;
    unsigned meters = 0;
    for (pugi::xml_node meter = item.child("Meter"); meter; meter = meter.next_sibling("Meter")) {
        ++meters;
        for (pugi::xml_node di = meter.child("DataItem"); di; di = di.next_sibling("DataItem"), ++j) {
            pugi::xml_attribute inUse = di.attribute("InUse");
            if (!inUse) return false;
            pugi::xml_attribute vid = di.insert_attribute_after("VID", inUse);
            if (!vid) return false;
            if (j < map.size() && map[j] != -1) vid = map[j];
            else vid = "NU";
        }
    }
    if (meterCount) *meterCount = meters;
    return true;
}

std::string ArchiveInfoText(unsigned values, unsigned meters, std::uint32_t time0, std::uint32_t rptPar,
                            std::uint32_t rptSampPar) {
    // The top two bits of rptPar choose the period unit and the low 30 bits hold its length:
    // 0x40000E10 gives "PeriodSeconds=3600". The backup part appears only when the top five bits
    // of rptSampPar are set: (2 << 27) | 60 gives "Backup=2*60sec".
    const unsigned kind = rptPar >> 30;
    const char* unit = kind == 1 ? "Seconds" : kind == 2 ? "Months" : "(None)";
    std::string period = fmt::format("Period{}={}", unit, rptPar & 0x3FFFFFFF);
    if (rptSampPar >> 27) period += fmt::format(";Backup={}*{}sec", rptSampPar >> 27, rptSampPar & 0x3FFFFF);
    PlcDateTime dt = BreakDownPlcTime(time0);
    return fmt::format("NumValues={};NumMeters={};{};BeginTime={:02}/{:02}/{:02}-{:02}:{:02}:{:02}", values, meters,
                       period, dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second);
}

std::uint32_t AttributeUInt(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).as_uint();
}

std::string XmlStatusText(const pugi::xml_parse_result& result) {
    // Statuses after status_no_document_element get no pugixml description.
    if (result.status > pugi::status_no_document_element) return "Unknown error";
    return result.description();
}

std::string LoadArchiveSettings(pugi::xml_document& doc, const std::filesystem::path& file,
                                const char* countMismatchMessage, unsigned& numItems) {
    pugi::xml_parse_result r = doc.load_file(file.c_str());
    if (!r) return XmlStatusText(r);
    pugi::xml_node archives = doc.child("VRX_Archives");
    // Requires exactly one VRX_Archives element with NumItems. The ArchItem elements are its
    // siblings at document level, not its children.
    if (!archives || archives.next_sibling("VRX_Archives") || !archives.attribute("NumItems"))
        return "Chybný obsah souboru.";
    // numItems is set even when the count then mismatches.
    numItems = AttributeUInt(archives, "NumItems");
    unsigned count = 0;
    for (pugi::xml_node item = doc.child("ArchItem"); item; item = item.next_sibling("ArchItem")) ++count;
    if (count != numItems) return countMismatchMessage;
    return {};
}

bool SaveArchiveSettings(pugi::xml_document& doc, const std::filesystem::path& file, std::string& error) {
    SetUtf8Declaration(doc);
    std::ostringstream text;
    doc.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    // Every LF becomes CR LF after serialising; the reserve is only an estimate.
    std::string lf = text.str(), crlf;
    crlf.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return WriteFileAtomically(file, crlf, error);
}

}  // namespace quillon
