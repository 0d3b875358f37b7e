#pragma once
// The DDE server's side of the memory items: parses "mem;read;abs;..." and "mem;write;abs;..."
// items, carries them out on a PLC connection and makes the reply text. Written apart from the
// client's item code, so that a misreading on one side shows in the tests.

#include <optional>
#include <string>

namespace quillon {
class CKVDev;
}

namespace quillon::ddesrv {

// The reply to `item`, or nothing when the item is malformed or the PLC refused (the server
// then answers the request as not processed).
std::optional<std::string> RelayDdeItem(CKVDev& plc, const std::string& item, std::string& failure);

}  // namespace quillon::ddesrv
