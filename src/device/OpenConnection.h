#pragma once
// Turns the connection settings into an open connection.

#include <atomic>
#include <memory>
#include <string>

namespace quillon {

class CKVDev;
class CPrompter;
class IHidBackend;
struct ConnectSettings;

// Replaces `connection` with a newly opened connection of the configured kind and returns true;
// on failure returns false with the reason in `errorText`. Shows "spojování..." and the waiting
// time on the prompter's status line and progress bar. `listenAddress` limits listen mode to
// one local IPv4 address (empty: every address). USB devices are found through `hid` (null: the
// system's HID support); when several answer, the prompter's ComboSelect chooses. A raised
// `stopRequest` ends every wait (listening, connecting, probing USB devices) with false.
bool OpenConnection(std::string& errorText, CPrompter& prompter, const ConnectSettings& settings,
                    std::unique_ptr<CKVDev>& connection, const std::string& listenAddress = {},
                    IHidBackend* hid = nullptr, const std::atomic<int>* stopRequest = nullptr);

// The reason given when a stop request ended the opening.
inline constexpr const char* kOpeningStoppedText = "Akce stornována.";

}  // namespace quillon
