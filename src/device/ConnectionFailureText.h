#pragma once
// What the program says when a connection to the PLC cannot be opened: what it was doing and where,
// then the reason.

#include <string>

#include "device/ConnectSettings.h"

namespace quillon {

// "spojení s 127.0.0.1:1 se nezdařilo: <reason>", and the listen, USB and DDE forms likewise.
std::string ConnectionFailureText(const ConnectSettings& settings, const std::string& reason);

}  // namespace quillon
