#pragma once
// A scripted HID backend for the USB transport: every feature report set is recorded, complete
// request frames are answered by a function of the test, and the answer comes back in 64-byte
// feature reports as the device would hand them out.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/HidBackend.h"

namespace quillon::test {

struct FakeHidState {
    std::vector<std::vector<std::uint8_t>> setReports;  // as sent, 65 bytes each
    std::vector<std::string> frames;                    // complete request frames (with CR)
    std::deque<std::vector<std::uint8_t>> replies;      // reports still to be handed out
    std::function<std::vector<std::string>(const std::string& frame)> answer;
    std::string manufacturer = "KORVANEX";
    int manufacturerFailures = 0;  // the first N reads fail (-1: all)
    int failSetAt = 0;             // the N-th set fails (1-based; 0: none)
    int failGetAt = 0;
    int sets = 0, gets = 0;
    std::function<void()> onGet;   // runs before each get
    std::string errorText = "Broken pipe";

    // Queues a reply chunk as the device hands it out: 64 characters a report.
    void QueueText(const std::string& text);
};

class CFakeHidDevice : public IHidDevice {
public:
    explicit CFakeHidDevice(std::shared_ptr<FakeHidState> state) : state_(std::move(state)) {}
    bool SetFeature(const std::uint8_t* report, std::size_t size) override;
    bool GetFeature(std::uint8_t* report, std::size_t size) override;
    bool Manufacturer(std::string& text) override;
    std::string ErrorText() override { return state_->errorText; }

private:
    std::shared_ptr<FakeHidState> state_;
    std::string partial_;
};

class CFakeHidBackend : public IHidBackend {
public:
    struct Entry {
        std::string path;
        std::shared_ptr<FakeHidState> state;  // null: the device cannot be opened
        bool denied = false;
        bool busy = false;  // another program holds it
    };
    std::vector<Entry> devices;
    bool initFails = false;

    std::shared_ptr<FakeHidState> Add(const std::string& path);

    bool Init(std::string& errorText) override;
    std::vector<HidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<IHidDevice> Open(const std::string& path, std::string& errorText,
                                     HidOpenRefusal& refusal) override;
};

}  // namespace quillon::test
