#pragma once
// The archive settings file (".arcm"): a VRX_Archives element with NumItems, then one ArchItem per
// archive at document level, each a copy of the meter configuration with the archived values
// marked, plus its capacity and archiving times.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "config/MeterDsc.h"

namespace quillon {

// Unit and multiplier from the marker "@Unit(<multiplier>)=<unit>" of a description text.
void ReadUnitMarker(std::string_view text, std::string& unit, double& multiplier);

// Appends a Meter element per meter with its Descr and DataItem elements. False when a meter
// owns no data items or an element cannot be made.
bool WriteMetersAndItems(pugi::xml_node item, const CMyPList<_mbus_meterDsc>& meters,
                         const CMyPList<_mbus_dataDsc>& datas);

// Adds VID behind InUse of every DataItem of the item, from the value-number map (−1: "NU").
bool AddValueNumbers(pugi::xml_node item, const std::vector<std::int32_t>& valueNumbers, unsigned* meterCount = nullptr);

// "NumValues=..;NumMeters=..;Period..=..[;Backup=..*..sec];BeginTime=YYYY/MM/DD-hh:mm:ss"
std::string ArchiveInfoText(unsigned values, unsigned meters, std::uint32_t time0, std::uint32_t rptPar,
                            std::uint32_t rptSampPar);

// The pugixml way of reading a number attribute (leading blanks, sign, "0x" tolerated).
std::uint32_t AttributeUInt(const pugi::xml_node& node, const char* name);

// Loads a settings file: "" on success, else the message to show (pugixml's description of the
// load status, "Chybný obsah souboru." or the count message given).
std::string LoadArchiveSettings(pugi::xml_document& doc, const std::filesystem::path& file,
                                const char* countMismatchMessage, unsigned& numItems);

// pugixml's description of a load status ("Unknown error" for statuses it does not know).
std::string XmlStatusText(const pugi::xml_parse_result& result);

// Saves the document: declaration first, tab indentation, CR LF line ends, atomically.
bool SaveArchiveSettings(pugi::xml_document& doc, const std::filesystem::path& file, std::string& error);

}  // namespace quillon
