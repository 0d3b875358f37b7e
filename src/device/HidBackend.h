#pragma once
// The HID calls the USB transport needs, behind one small interface: hidapi in the program, a
// scripted device in the unit tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon {

// One open HID device.
class IHidDevice {
public:
    virtual ~IHidDevice() = default;
    // Feature reports of `size` bytes, byte 0 the report id. False when the call failed; the
    // system's explanation is then in ErrorText().
    virtual bool SetFeature(const std::uint8_t* report, std::size_t size) = 0;
    virtual bool GetFeature(std::uint8_t* report, std::size_t size) = 0;
    // The device's manufacturer string (string index 1).
    virtual bool Manufacturer(std::string& text) = 0;
    virtual std::string ErrorText() = 0;
};

// Why a device could not be opened.
enum class HidOpenRefusal {
    None,
    Denied,  // no permission
    Busy,    // another program holds it
};

struct HidDeviceEntry {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

class IHidBackend {
public:
    virtual ~IHidBackend() = default;
    // Makes the HID support ready (once); false with the reason when it cannot be had.
    virtual bool Init(std::string& errorText) = 0;
    // The present HID devices with these ids.
    virtual std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Opens a device for reading and writing, held by this program alone until the device object
    // is destroyed; null with the reason (and its kind) when it cannot be opened. A device another
    // program holds is not touched at all (no frame of ours may reach it).
    virtual std::unique_ptr<IHidDevice> Open(const std::string& path, std::string& errorText,
                                             HidOpenRefusal& refusal) = 0;
};

// The program's HID support (hidapi; on Linux its hidraw backend).
IHidBackend& SystemHidBackend();

}  // namespace quillon
