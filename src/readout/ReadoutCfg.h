#pragma once
// The read-out control file: which connection, which PLC station, and which CSV file receives the
// records of each archive number.
//
//   [TZ8-MBUS]
//   -connection TCP 192.168.1.10:10001 0     ; or: TCP listen:10001 -ask ; or: USB
//   -tovdev 31
//   -archsel
//   1="C:\data\heat.csv"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/ConnectSettings.h"

namespace quillon {

struct ReadoutCfg {
    ConnectSettings connection;   // Type none until a "-connection" line sets it
    bool askPassword = false;
    std::vector<std::pair<unsigned, std::string>> archives;  // (archive number − 1, CSV path)
    std::vector<unsigned> archiveLines;  // the control file's line of each archive, from 1
    bool archSel = false;
};

// Reads the control file for archives of `archiveType` (1: section "[TZ8-MBUS]"). On failure
// `errorText` says why and `cfg` is left as it was.
bool ReadReadoutCfg(const std::filesystem::path& path, std::string& errorText, int archiveType, ReadoutCfg& cfg);

// Whether a TCP address can stand in a control file: an IPv4 address a.b.c.d (decimal parts 0–255).
bool IsControlFileAddress(std::string_view address);
// Why an address cannot stand in a control file (the message shown when it is chosen).
std::string ControlFileAddressError(const std::string& address);

// The starting text of a control file for the connection (lines end with CR LF).
std::string MakeReadoutCfgText(const ConnectSettings& settings, bool askPassword);

}  // namespace quillon
