/*
 * Implements the scripted HID device and backend. SetFeature gathers the text of 65-byte reports
 * into frames ending in CR, passes each frame to the test's answer, and queues the answer's chunks
 * as reports that GetFeature hands out in order. State sits in a FakeHidState shared by the
 * backend entry and every device opened from it, so a test can script replies and failures and
 * inspect what was sent.
 */
#include "FakeHid.h"

#include <algorithm>

namespace quillon::test {

void FakeHidState::QueueText(const std::string& text) {
    // Text goes 64 characters per report after id byte 0, padded with zeros; 130 characters give
    // reports of 64, 64 and 2, and empty text queues none.
    for (std::size_t at = 0; at < text.size(); at += 64) {
        std::vector<std::uint8_t> report(65, 0);
        const std::string part = text.substr(at, 64);
        std::copy(part.begin(), part.end(), report.begin() + 1);
        replies.push_back(std::move(report));
    }
}

bool CFakeHidDevice::SetFeature(const std::uint8_t* report, std::size_t size) {
    FakeHidState& s = *state_;
    // sets counts the call before any check, so failSetAt = 1 refuses the first set, and that
    // report is not recorded.
    if (++s.sets == s.failSetAt) return false;
    // The PLC's feature report is report 0 of 65 bytes: a report of another id or size is refused.
    if (size != 65 || report[0] != 0) return false;
    s.setReports.emplace_back(report, report + size);
    // Reading stops at the first zero byte. Characters carry over in partial_ across reports until
    // a CR closes the frame, and the frame keeps that CR.
    for (std::size_t i = 1; i < size && report[i] != 0; ++i) {
        partial_ += static_cast<char>(report[i]);
        if (report[i] != '\r') continue;
        s.frames.push_back(partial_);
        if (s.answer)
            for (const std::string& chunk : s.answer(partial_)) s.QueueText(chunk);
        partial_.clear();
    }
    return true;
}

bool CFakeHidDevice::GetFeature(std::uint8_t* report, std::size_t size) {
    FakeHidState& s = *state_;
    // onGet runs before the count and the failure check, so it runs even on a call that then
    // fails.
    if (s.onGet) s.onGet();
    if (++s.gets == s.failGetAt) return false;
    if (size != 65 || report[0] != 0) return false;
    std::fill(report, report + size, 0);
    // With nothing queued, the call still succeeds and returns an all-zero report.
    if (s.replies.empty()) return true;
    const auto& next = s.replies.front();
    std::copy_n(next.begin(), std::min(size, next.size()), report);
    s.replies.pop_front();
    return true;
}

bool CFakeHidDevice::Manufacturer(std::string& text) {
    FakeHidState& s = *state_;
    if (s.manufacturerFailures != 0) {
        // A negative count never reaches 0, so every read fails.
        if (s.manufacturerFailures > 0) --s.manufacturerFailures;
        return false;
    }
    text = s.manufacturer;
    return true;
}

std::shared_ptr<FakeHidState> CFakeHidBackend::Add(const std::string& path) {
    auto state = std::make_shared<FakeHidState>();
    devices.push_back({path, state, false});
    return state;
}

bool CFakeHidBackend::Init(std::string& errorText) {
    if (initFails) errorText = "Failed to initialise the HID library.";
    return !initFails;
}

std::vector<HidDeviceEntry> CFakeHidBackend::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<HidDeviceEntry> found;
    // Every device is listed, stamped with whatever ids were asked for.
    for (const Entry& e : devices) found.push_back({e.path, vendorId, productId});
    return found;
}

std::unique_ptr<IHidDevice> CFakeHidBackend::Open(const std::string& path, std::string& errorText,
                                                  HidOpenRefusal& refusal) {
    for (const Entry& e : devices) {
        if (e.path != path) continue;
        // A busy entry is refused before its state is looked at.
        if (e.busy) {
            errorText = "held by another program";
            refusal = HidOpenRefusal::Busy;
            return nullptr;
        }
        // An entry with a state opens; one without fails, either as denied or as a missing device.
        if (e.state) return std::make_unique<CFakeHidDevice>(e.state);
        errorText = e.denied ? "Permission denied" : "No such device";
        refusal = e.denied ? HidOpenRefusal::Denied : HidOpenRefusal::None;
        return nullptr;
    }
    // An unknown path leaves refusal as the caller set it.
    errorText = "No such device";
    return nullptr;
}

}  // namespace quillon::test
