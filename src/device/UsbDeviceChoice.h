#pragma once
// Finding the PLCs attached by USB and choosing the one to talk to.

#include <atomic>
#include <memory>
#include <string>

namespace quillon {

class CKVDev;
class CPrompter;
class IHidBackend;
struct ConnectSettings;

// The line that names a device in the choice: "%s--%04u--%s" of its two label texts and its
// device number.
std::string UsbDeviceLine(const CKVDev& device);

// Keeps the devices whose manufacturer is "KORVANEX" and that answer the read of their system
// information; one becomes `connection` (several: the user chooses). False with the reason; a
// raised `stopRequest` ends the probing.
bool OpenUsbConnection(std::string& errorText, CPrompter& prompter, const ConnectSettings& settings,
                       std::unique_ptr<CKVDev>& connection, IHidBackend& hid,
                       const std::atomic<int>* stopRequest = nullptr);

// The message for a device that the system would not let us open.
std::string UsbPermissionText(const std::string& path, const std::string& reason);

// The message for a device that another program (another Quillon) holds.
std::string UsbBusyText(const std::string& path);

}  // namespace quillon
