#pragma once
// QRSP over a USB HID device: the frames travel as text in 65-byte feature reports, and the
// reply is polled report by report.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/HidBackend.h"
#include "device/KVDevQrsp.h"
#include "device/UsbStream.h"

namespace quillon {

class CPrompter;
class IHidBackend;
class IHidDevice;

class CKVDevUsb : public CKVDevQrsp, private IQrspLink {
public:
    static constexpr std::uint16_t kVendorId = 0xFFFF;
    static constexpr std::uint16_t kProductId = 0x1113;
    static constexpr int kManufacturerRetryMs = 1000;
    static constexpr int kFailureDrainMs = 300;

    CKVDevUsb(std::unique_ptr<IHidDevice> device, std::string path);
    ~CKVDevUsb() override;

    bool IsOpen() override;
    const std::string& Path() const { return path_; }
    const UsbStream& Stream() const { return stream_; }

    // The device's manufacturer string; a device that is still busy gets 1000 ms to answer.
    bool ReadManufacturer(std::string& text);

    void TransferRead(QRSP_CALL_X& call) override;
    void TransferWrite(QRSP_CALL_X& call) override;

    // TickCountMs() of the last reply data and of every completed frame exchange.
    std::atomic<std::int64_t> lastActivity{-1};

protected:
    IQrspLink& Link() override { return *this; }

private:
    void BeginCall() override;
    bool Drain() override;
    bool Send(const std::string& frame) override;
    ReadStatus Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) override;
    void FrameDone() override;
    // After a failed call: whatever the device still sends is read and dropped until it has
    // been quiet for 300 ms, so that the next call starts clean.
    void DrainAfterFailure();

    std::unique_ptr<IHidDevice> device_;
    std::string path_;
    UsbStream stream_;
    int lastFrameSent_ = -1;
    bool frameGoingOut_ = false;
    std::int64_t replyStamp_ = 0;
};

// A device that could not be opened, and why.
struct UsbOpenFailure {
    std::string path;
    std::string errorText;
    HidOpenRefusal refusal = HidOpenRefusal::None;
};

// Opens every present HID device with these ids, one CKVDevUsb each, appended to `list`. False
// when HID support is not available (the system message has been shown then). Devices that
// cannot be opened are reported in `failures`.
bool EnumerateUsbDevices(IHidBackend& hid, CPrompter& prompter, std::vector<std::unique_ptr<CKVDevUsb>>& list,
                         std::uint16_t vendorId, std::uint16_t productId,
                         std::vector<UsbOpenFailure>* failures = nullptr);

}  // namespace quillon
