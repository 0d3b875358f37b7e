/*
 * Collects frame text in a 256-character ring indexed by wrapping 8-bit counters. A feature report
 * is sent whenever 64 characters are waiting, and Flush sends the remainder. A small state machine
 * sees each character as it leaves and records the index of the last complete frame. Get polls one
 * feature report and keeps its text only when the reply filter leaves something. A HID failure
 * latches failed_ with the device's error text, and every call then returns false until Reset.
 */
#include "device/UsbStream.h"

#include <algorithm>

#include "device/HidBackend.h"
#include "device/QrspReplyParser.h"

namespace quillon {

namespace {

// Returns -1 for a non-hex character, which Feed turns into an unknown index (-1).
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void UsbFrameIndexTracker::Feed(char c) {
    switch (state_) {
        case 0:  // waiting for the start of a frame
            if (c == '+') state_ = 1;
            return;
        case 1: case 2:  // the command
            ++state_;
            return;
        case 3: {
            const int v = HexValue(c);
            // The first digit gives the high nibble and the second the low one. In "+RD1A", for
            // example, 0x10 | 0xA gives 26; either digit being non-hex leaves -1.
            value_ = v < 0 ? -1 : v << 4;
            state_ = 4;
            return;
        }
        case 4: {
            const int v = HexValue(c);
            value_ = v < 0 || value_ < 0 ? -1 : value_ | v;
            state_ = 5;
            return;
        }
        default:  // the rest of the frame
            // A '+' inside a frame restarts at the command without recording anything. Only a CR
            // stores the index, so a frame cut short never counts as sent.
            if (c == '+') {
                state_ = 1;
            } else if (c == '\r') {
                lastSent_ = value_;
                state_ = 0;
            }
            return;
    }
}

void UsbStream::Reset() {
    // Starting one before slot 0 makes Waiting() equal (0 - 255 - 1) mod 256 = 0.
    readIndex_ = 255;
    writeIndex_ = 0;
    tracker_.Reset();
    failed_ = false;
    errorText_.clear();
}

void UsbStream::Fail() {
    failed_ = true;
    errorText_ = device_->ErrorText();
}

bool UsbStream::SendReport(std::size_t count) {
    // Zeroing first leaves report id 0 in byte 0 and zero padding after the `count` text bytes in
    // 1..count.
    report_.fill(0);
    for (std::size_t i = 1; i <= count; ++i) {
        // readIndex_ is 8-bit, so 255 wraps to 0 and the ring needs no bounds check.
        ++readIndex_;
        const char c = ring_[readIndex_];
        report_[i] = static_cast<std::uint8_t>(c);
        tracker_.Feed(c);
    }
    if (device_->SetFeature(report_.data(), kReportSize)) return true;
    Fail();
    return false;
}

bool UsbStream::Put(const std::string& frameText) {
    if (failed_) return false;
    for (char c : frameText) {
        // A full ring cannot happen while reports leave at 64 waiting characters; refuse rather
        // than send a frame with a hole in it.
        if (static_cast<std::uint8_t>(writeIndex_) == readIndex_) return false;
        ring_[writeIndex_++] = c;
        if (Waiting() >= kReportText && !SendReport(kReportText)) return false;
    }
    return true;
}

bool UsbStream::Flush() {
    if (failed_) return false;
    while (Waiting() > 0) {
        if (!SendReport(std::min(Waiting(), kReportText))) return false;
    }
    return true;
}

bool UsbStream::Get(std::string& text) {
    if (failed_) return false;
    report_.fill(0);
    if (!device_->GetFeature(report_.data(), kReportSize)) {
        Fail();
        return false;
    }
    const char* begin = reinterpret_cast<const char*>(report_.data() + 1);
    // The text ends at the first zero byte or after all 64 bytes.
    const std::size_t length = std::find(begin, begin + kReportText, '\0') - begin;
    const std::string_view raw(begin, length);
    // A report whose text the filter empties counts as no data: nothing is appended and the stream
    // is not marked failed.
    if (FilterQrspReply(raw).empty()) return false;
    text.append(raw);
    return true;
}

}  // namespace quillon
