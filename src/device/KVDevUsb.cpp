/*
 * Carries the QRSP frames of CKVDevQrsp over a HID device through UsbStream. Send puts and flushes
 * a frame and stamps the time. Read busy-polls the stream until a report arrives, the stream
 * fails, a stop is requested or the reply time-out runs out. When a transfer through the base
 * class fails, whatever the device still sends is read and dropped. EnumerateUsbDevices opens
 * every matching device into its own CKVDevUsb.
 */
#include "device/KVDevUsb.h"

#include <chrono>
#include <thread>

#include "device/HidBackend.h"
#include "device/TickCount.h"
#include "support/Prompter.h"

namespace quillon {

namespace {
// A drain at the start of a call reads at most this many reports: a device that never stops
// talking must not hold the call forever (the call then fails on its own reply check).
constexpr int kMaxDrainReports = 256;
constexpr auto kManufacturerPause = std::chrono::milliseconds(10);
}  // namespace

CKVDevUsb::CKVDevUsb(std::unique_ptr<IHidDevice> device, std::string path)
    : device_(std::move(device)), path_(std::move(path)), stream_(device_.get()) {
    connKind = KindUsb;
}

CKVDevUsb::~CKVDevUsb() = default;

bool CKVDevUsb::IsOpen() { return device_ != nullptr; }

bool CKVDevUsb::ReadManufacturer(std::string& text) {
    const std::int64_t start = TickCountMs();
    for (;;) {
        // Cleared before each try and again on failure, so a partial answer is never returned.
        text.clear();
        if (device_->Manufacturer(text)) return true;
        if (TickCountMs() - start >= kManufacturerRetryMs) {
            text.clear();
            return false;
        }
        std::this_thread::sleep_for(kManufacturerPause);
    }
}

void CKVDevUsb::BeginCall() {
    stream_.Reset();
    lastFrameSent_ = -1;
    frameGoingOut_ = false;
}

bool CKVDevUsb::Drain() {
    std::string dropped;
    // Stops after 256 reports or when no report is waiting. Only a failed stream makes the drain
    // fail.
    for (int i = 0; i < kMaxDrainReports && stream_.Get(dropped); ++i) dropped.clear();
    return !stream_.Failed();
}

bool CKVDevUsb::Send(const std::string& frame) {
    // Stays true when Put or Flush fails, which marks that the frame did not fully go out.
    frameGoingOut_ = true;
    if (!stream_.Put(frame) || !stream_.Flush()) return false;
    lastFrameSent_ = stream_.LastFrameSent();
    frameGoingOut_ = false;
    // Read measures its time-out from here.
    replyStamp_ = TickCountMs();
    return true;
}

IQrspLink::ReadStatus CKVDevUsb::Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) {
    for (;;) {
        if (cancelled()) return ReadStatus::Cancelled;
        if (stream_.Get(chunk)) {
            // Each report moves the stamp, so the time-out counts from the last data and not from
            // the send. With 3000 ms, data at 2500 ms allows waiting until 5500 ms.
            replyStamp_ = lastActivity = TickCountMs();
            return ReadStatus::Data;
        }
        if (stream_.Failed()) return ReadStatus::Failed;
        if (TickCountMs() - replyStamp_ > timeoutMs) return ReadStatus::TimedOut;
    }
}

void CKVDevUsb::FrameDone() { lastActivity = TickCountMs(); }

void CKVDevUsb::DrainAfterFailure() {
    std::string dropped;
    std::int64_t quietSince = TickCountMs();
    // quietSince restarts on every report. The loop ends after 300 ms without data, or at once
    // when the stream has failed.
    while (!stream_.Failed() && TickCountMs() - quietSince < kFailureDrainMs) {
        if (stream_.Get(dropped)) {
            dropped.clear();
            quietSince = TickCountMs();
        }
        std::this_thread::yield();
    }
}

void CKVDevUsb::TransferRead(QRSP_CALL_X& call) {
    CKVDevQrsp::TransferRead(call);
    // The drain runs only after a failed exchange, so a successful call leaves the stream
    // untouched.
    if (!call.ok) DrainAfterFailure();
}

void CKVDevUsb::TransferWrite(QRSP_CALL_X& call) {
    CKVDevQrsp::TransferWrite(call);
    if (!call.ok) DrainAfterFailure();
}

bool EnumerateUsbDevices(IHidBackend& hid, CPrompter& prompter, std::vector<std::unique_ptr<CKVDevUsb>>& list,
                         std::uint16_t vendorId, std::uint16_t productId, std::vector<UsbOpenFailure>* failures) {
    std::string error;
    // On an Init failure the system message is shown and `list` is left as it was.
    if (!hid.Init(error)) {
        prompter.SystemError(error);
        return false;
    }
    for (const HidDeviceEntry& entry : hid.Enumerate(vendorId, productId)) {
        // The entry starts out as a failure naming its path; Open fills in the reason and the
        // refusal kind when it returns null.
        UsbOpenFailure failure{entry.path, {}, HidOpenRefusal::None};
        if (auto device = hid.Open(entry.path, failure.errorText, failure.refusal))
            list.push_back(std::make_unique<CKVDevUsb>(std::move(device), entry.path));
        else if (failures)
            failures->push_back(std::move(failure));
    }
    // True even when no device was found or opened, because `list` is only appended to.
    return true;
}

}  // namespace quillon
