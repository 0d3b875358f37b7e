#pragma once
// The byte stream of a USB HID device: outgoing characters collect in a 256-character ring and go
// out 64 at a time in 65-byte feature reports (report id 0, the text, zero padding); incoming
// text is polled one feature report at a time.

#include <array>
#include <cstdint>
#include <string>

namespace quillon {

class IHidDevice;

// Follows the outgoing characters and remembers the index of the last complete frame sent:
// "+", two characters of command, two hex digits of index, ..., CR.
class UsbFrameIndexTracker {
public:
    void Reset() {
        state_ = 0;
        value_ = -1;
        lastSent_ = -1;
    }
    void Feed(char c);
    int LastSent() const { return lastSent_; }

private:
    int state_ = 0;
    int value_ = -1;
    int lastSent_ = -1;
};

class UsbStream {
public:
    static constexpr std::size_t kReportSize = 65;
    static constexpr std::size_t kReportText = 64;

    explicit UsbStream(IHidDevice* device) : device_(device) {}
    virtual ~UsbStream() = default;

    // Indexes, tracker and the failed state back to the start.
    void Reset();
    // Appends the frame to the ring, sending a report whenever 64 characters are waiting.
    bool Put(const std::string& frameText);
    // Sends what is left in the ring.
    bool Flush();
    // One report in: true when it carried text (appended to `text`), false for no data or a failure.
    bool Get(std::string& text);

    bool Failed() const { return failed_; }
    const std::string& ErrorText() const { return errorText_; }
    int LastFrameSent() const { return tracker_.LastSent(); }
    std::size_t Waiting() const { return static_cast<std::uint8_t>(writeIndex_ - readIndex_ - 1); }

private:
    bool SendReport(std::size_t count);
    void Fail();

    IHidDevice* device_;
    std::array<std::uint8_t, kReportSize> report_{};
    std::array<char, 256> ring_{};
    std::uint8_t readIndex_ = 255;  // the last character taken out; the next one is at +1
    std::uint8_t writeIndex_ = 0;   // where the next character goes
    UsbFrameIndexTracker tracker_;
    bool failed_ = false;
    std::string errorText_;
};

}  // namespace quillon
